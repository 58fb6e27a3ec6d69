// The destination of a Pushover message: its request's fields and URL scheme, made into a channel by
// HostedRequest.hpp.
#include "source/notify/pover/PushoverService.hpp"
#include "source/notify/hosted/HostedRequest.hpp"

namespace {

using K = FieldKind;

// Both keys are required and flagged secret, since each is a credential. The names must match
// those in kShape below, which ties them to the parts of the URL.
const RequestField kFields[] = {
    ORV_HOSTED_FIELDS,
    {"user_key", K::kText, kRequired | kSecret, nullptr, 64, nullptr, 0, "FILE", "the user (or group) key"},
    {"token", K::kText, kRequired | kSecret, nullptr, 64, nullptr, 0, "FILE", "the application token"},
};

const hosted::HostedShape kShape{hosted::MakePushoverService, "pover", nullptr, "user_key", "token", {nullptr, nullptr}};
using Glue = hosted::HostedGlue<kShape>;

const RequestChannel kChannel{"pover", "a Pushover message", kFields, FieldCount(kFields), "title", "body",
                              Glue::Validate, Glue::Deliver, Glue::Destination};
const RequestChannelRegistration kRegistration(kChannel);

// Parse and Format come from the same Glue as the channel's functions, so URL and request share
// one mapping of fields.
const UrlScheme kScheme{"pover", "pover", "a Pushover message", "pover://uQiRzpo4DXgh@azGDORePK8gM", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, Glue::Parse, Glue::Format, "pover://USERKEY@APPTOKEN"};
const UrlSchemeRegistration kSchemeRegistration(kScheme);

}  // namespace

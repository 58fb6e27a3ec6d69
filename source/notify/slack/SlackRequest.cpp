// The destination of a Slack incoming webhook: its request's fields and URL scheme, made into a channel by
// HostedRequest.hpp.
#include "source/notify/slack/SlackService.hpp"
#include "source/notify/hosted/HostedRequest.hpp"

namespace {

using K = FieldKind;

// The webhook path has three parts, and each is a required field of its own. Only the last is
// flagged secret.
const RequestField kFields[] = {
    ORV_HOSTED_FIELDS,
    {"team", K::kText, kRequired | kHidden, nullptr, 256, nullptr, 0, "T", "the first part of the webhook path"},
    {"hook", K::kText, kRequired | kHidden, nullptr, 256, nullptr, 0, "B", "its second part"},
    {"token", K::kText, kRequired | kSecret, nullptr, 256, nullptr, 0, "FILE", "its third part, the secret"},
};

const hosted::HostedShape kShape{hosted::MakeSlackService, "slack", nullptr, nullptr, "team", {"hook", "token"}};
using Glue = hosted::HostedGlue<kShape>;

const RequestChannel kChannel{"slack", "a Slack incoming webhook", kFields, FieldCount(kFields), "title", "body",
                              Glue::Validate, Glue::Deliver, Glue::Destination};
const RequestChannelRegistration kRegistration(kChannel);

// Parse and Format use the mapping in kShape, so the example and the usage text here must follow
// its order.
const UrlScheme kScheme{"slack", "slack", "a Slack incoming webhook", "slack://T0001/B0001/XXXXXXXX", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, Glue::Parse, Glue::Format, "slack://T/B/X"};
const UrlSchemeRegistration kSchemeRegistration(kScheme);

}  // namespace

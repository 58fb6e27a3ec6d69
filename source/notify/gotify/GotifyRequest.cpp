// The destination of a Gotify message: its request's fields and URL schemes, made into a channel by
// HostedRequest.hpp.
#include "source/notify/gotify/GotifyService.hpp"
#include "source/notify/hosted/HostedRequest.hpp"

namespace {

using K = FieldKind;

// Describes a Gotify message as a request channel and as two URL schemes, and hands these tables
// to registration objects built during static initialisation. Glue, made from kShape, supplies the
// functions for both forms, so they share one service.
const RequestField kFields[] = {
    ORV_HOSTED_FIELDS,
    {"host", K::kText, kRequired | kHidden, nullptr, 256, nullptr, 0, "HOST", "the server"},
    {"port", K::kNumber, kNonZero, nullptr, 65535, nullptr, 0, "PORT", "its port (default 80, or 443 over https)"},
    {"token", K::kText, kRequired | kSecret, nullptr, 256, nullptr, 0, "FILE", "the application token"},
};

// Names the service's maker, the plain and the https scheme, and the fields that hold host and
// token; the field names must match those in kFields.
const hosted::HostedShape kShape{hosted::MakeGotifyService, "gotify", "gotifys", nullptr, "host", {"token", nullptr}};
using Glue = hosted::HostedGlue<kShape>;

const RequestChannel kChannel{"gotify", "a Gotify message", kFields, FieldCount(kFields), "title", "body",
                              Glue::Validate, Glue::Deliver, Glue::Destination};
// Must stay below kChannel, as objects in one file are initialised in order.
const RequestChannelRegistration kRegistration(kChannel);

const UrlScheme kScheme{"gotify", "gotify", "a Gotify message", "gotify://push.example:8080/AbCdEf", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, Glue::Parse, Glue::Format, "gotify://HOST[:PORT]/APPTOKEN"};
const UrlSchemeRegistration kSchemeRegistration(kScheme);
// Shares Parse and Format with the plain scheme and also names the "gotify" channel.
const UrlScheme kSecureScheme{"gotifys", "gotify", "a Gotify message over https", "gotifys://push.example/AbCdEf", nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, Glue::Parse, Glue::Format, "gotifys://HOST[:PORT]/APPTOKEN"};
const UrlSchemeRegistration kSecureSchemeRegistration(kSecureScheme);

}  // namespace

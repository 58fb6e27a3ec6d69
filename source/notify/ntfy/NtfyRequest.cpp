// The destination of an ntfy message: its request's fields and URL schemes, made into a channel by
// HostedRequest.hpp.
#include "source/notify/ntfy/NtfyService.hpp"
#include "source/notify/hosted/HostedRequest.hpp"

namespace {

using K = FieldKind;

const RequestField kFields[] = {
    ORV_HOSTED_FIELDS,
    {"host", K::kText, kRequired | kHidden, nullptr, 256, nullptr, 0, "HOST", "the server"},
    {"port", K::kNumber, kNonZero, nullptr, 65535, nullptr, 0, "PORT", "its port (default 80, or 443 over https)"},
    {"topic", K::kText, kRequired | kHidden, nullptr, 256, nullptr, 0, "TOPIC", "the topic"},
    {"token", K::kText, kSecret, nullptr, 512, nullptr, 0, "FILE", "an access token (sent as a bearer token)"},
};

const hosted::HostedShape kShape{hosted::MakeNtfyService, "ntfy", "ntfys", "token", "host", {"topic", nullptr}};
using Glue = hosted::HostedGlue<kShape>;

const RequestChannel kChannel{"ntfy", "an ntfy message", kFields, FieldCount(kFields), "title", "body",
                              Glue::Validate, Glue::Deliver, Glue::Destination};
const RequestChannelRegistration kRegistration(kChannel);

const UrlScheme kScheme{"ntfy", "ntfy", "an ntfy message", "ntfy://ntfy.example:8080/alerts", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, Glue::Parse, Glue::Format, "ntfy://[TOKEN@]HOST[:PORT]/TOPIC"};
const UrlSchemeRegistration kSchemeRegistration(kScheme);
const UrlScheme kSecureScheme{"ntfys", "ntfy", "an ntfy message over https", "ntfys://tk_abc@ntfy.example/alerts", nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, Glue::Parse, Glue::Format, "ntfys://[TOKEN@]HOST[:PORT]/TOPIC"};
const UrlSchemeRegistration kSecureSchemeRegistration(kSecureScheme);

}  // namespace

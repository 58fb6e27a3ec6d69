// The destination of a JSON webhook (signed with a secret): its request's fields and URL schemes, made into a channel by
// HostedRequest.hpp.
#include "source/notify/json/JsonWebhookService.hpp"
#include "source/notify/hosted/HostedRequest.hpp"
#include "source/request/WebBodyFields.hpp"

namespace {

using K = FieldKind;

// The columns are name, kind, flags, fallback, max, choices, short option, value and help. The
// service reads "secret" by this name, so both must change together. The port has no fallback
// because its default depends on the scheme.
const RequestField kFields[] = {
    ORV_HOSTED_FIELDS,
    {"host", K::kText, kRequired | kHidden, nullptr, 256, nullptr, 0, "HOST", "the server"},
    {"port", K::kNumber, kNonZero, nullptr, 65535, nullptr, 0, "PORT", "its port (default 80, or 443 over https)"},
    {"path", K::kText, kHidden, nullptr, 2048, nullptr, 0, "PATH", "the path"},
    {"query", K::kText, kHidden, nullptr, 2048, nullptr, 0, "QUERY", "the target's own query"},
    {"secret", K::kText, kSecret, nullptr, 512, nullptr, 0, "FILE", "a Standard Webhooks signing key (whsec_...)"},
    ORV_TEMPLATE_FIELDS,
    ORV_OAUTH_CLIENT_FIELDS,
};

// Glue takes this object itself as its template argument, so it must stay at namespace scope and
// cannot become a local variable.
const hosted::HostedShape kShape{hosted::MakeJsonWebhookService, "json", "jsons", nullptr, "host", {"path", nullptr}};
using Glue = hosted::HostedGlue<kShape>;

const RequestChannel kChannel{"json", "a JSON webhook (signed with a secret)", kFields, FieldCount(kFields), "title", "body",
                              Glue::Validate, Glue::Deliver, Glue::Destination};
// Constructing this object registers the channel. Objects of one file are initialised from top to
// bottom, so kChannel has to stand above it.
const RequestChannelRegistration kRegistration(kChannel);

// Both schemes name the channel "json" and share Parse and Format, which take the place of the
// per-field names left null here.
const UrlScheme kScheme{"json", "json", "a JSON webhook (signed with a secret)", "json://127.0.0.1:8080/hook", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, Glue::Parse, Glue::Format, "json://HOST[:PORT]/PATH"};
const UrlSchemeRegistration kSchemeRegistration(kScheme);
// The example gives the signing key as secret_file, a path, so the key itself stays out of the
// URL.
const UrlScheme kSecureScheme{"jsons", "json", "a JSON webhook (signed with a secret) over https", "jsons://hooks.example/in?secret_file=/etc/orvnotify/whsec", nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, Glue::Parse, Glue::Format, "jsons://HOST[:PORT]/PATH"};
const UrlSchemeRegistration kSecureSchemeRegistration(kSecureScheme);

}  // namespace

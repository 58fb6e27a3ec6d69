// The destination of a Teams Workflows message (https): its request's fields and URL scheme, made into a channel by
// HostedRequest.hpp.
#include "source/notify/teams/TeamsService.hpp"
#include "source/notify/hosted/HostedRequest.hpp"

namespace {

using K = FieldKind;

const RequestField kFields[] = {
    ORV_HOSTED_FIELDS,
    {"host", K::kText, kRequired | kHidden, nullptr, 256, nullptr, 0, "HOST", "the server"},
    {"port", K::kNumber, kNonZero, nullptr, 65535, nullptr, 0, "PORT", "its port (default 80, or 443 over https)"},
    {"path", K::kText, kHidden, nullptr, 2048, nullptr, 0, "PATH", "the trigger's path"},
    {"query", K::kText, kHidden, nullptr, 2048, nullptr, 0, "QUERY", "the trigger's own query (without sig)"},
    {"sig", K::kText, kSecret, nullptr, 256, nullptr, 0, "FILE", "the trigger's signature"},
};

const hosted::HostedShape kShape{hosted::MakeTeamsService, "teams", nullptr, nullptr, "host", {"path", nullptr}};
using Glue = hosted::HostedGlue<kShape>;

const RequestChannel kChannel{"teams", "a Teams Workflows message (https)", kFields, FieldCount(kFields), "title", "body",
                              Glue::Validate, Glue::Deliver, Glue::Destination};
const RequestChannelRegistration kRegistration(kChannel);

const UrlScheme kScheme{"teams", "teams", "a Teams Workflows message (https)", "teams://x.webhook.office.com/workflows/a/triggers/manual/paths/invoke?api-version=1&sig=S1g", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, Glue::Parse, Glue::Format, "teams://HOST[:PORT]/PATH?QUERY"};
const UrlSchemeRegistration kSchemeRegistration(kScheme);

}  // namespace

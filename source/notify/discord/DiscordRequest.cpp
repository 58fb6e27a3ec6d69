// The destination of a Discord webhook: its request's fields and URL scheme, made into a channel by
// HostedRequest.hpp.
#include "source/notify/discord/DiscordService.hpp"
#include "source/notify/hosted/HostedRequest.hpp"

namespace {

using K = FieldKind;

const RequestField kFields[] = {
    ORV_HOSTED_FIELDS,
    {"webhook_id", K::kText, kRequired | kHidden, nullptr, 64, nullptr, 0, "ID", "the webhook id"},
    {"token", K::kText, kRequired | kSecret, nullptr, 256, nullptr, 0, "FILE", "the webhook token"},
};

const hosted::HostedShape kShape{hosted::MakeDiscordService, "discord", nullptr, nullptr, "webhook_id", {"token", nullptr}};
using Glue = hosted::HostedGlue<kShape>;

const RequestChannel kChannel{"discord", "a Discord webhook", kFields, FieldCount(kFields), "title", "body",
                              Glue::Validate, Glue::Deliver, Glue::Destination};
const RequestChannelRegistration kRegistration(kChannel);

const UrlScheme kScheme{"discord", "discord", "a Discord webhook", "discord://1234567890/AbCdEf", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, Glue::Parse, Glue::Format, "discord://ID/TOKEN"};
const UrlSchemeRegistration kSchemeRegistration(kScheme);

}  // namespace

// The destination of a Telegram bot message to each chat: its request's fields and URL scheme, made into a channel by
// HostedRequest.hpp.
#include "source/notify/tgram/TelegramService.hpp"
#include "source/notify/hosted/HostedRequest.hpp"

namespace {

using K = FieldKind;

const RequestField kFields[] = {
    ORV_HOSTED_FIELDS,
    {"bot_token", K::kText, kRequired | kSecret, nullptr, 256, nullptr, 0, "FILE", "the bot token (110201543:AAH...)"},
    {"chat", K::kList, kRequired | kHidden, nullptr, 128, nullptr, 0, "CHATID", "a chat id or @channel (repeatable)"},
};

const hosted::HostedShape kShape{hosted::MakeTelegramService, "tgram", nullptr, nullptr, "bot_token", {"chat", nullptr}};
using Glue = hosted::HostedGlue<kShape>;

const RequestChannel kChannel{"tgram", "a Telegram bot message to each chat", kFields, FieldCount(kFields), "title", "body",
                              Glue::Validate, Glue::Deliver, Glue::Destination};
const RequestChannelRegistration kRegistration(kChannel);

const UrlScheme kScheme{"tgram", "tgram", "a Telegram bot message to each chat", "tgram://110201543:AAHdqTcv/-1001234", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, Glue::Parse, Glue::Format, "tgram://BOTTOKEN/CHATID[/CHATID...]"};
const UrlSchemeRegistration kSchemeRegistration(kScheme);

}  // namespace

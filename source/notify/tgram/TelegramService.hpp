// Telegram bots: tgram://BOTTOKEN/CHATID[/CHATID...] calls sendMessage once per chat at
// {base or https://api.telegram.org}/bot{BOTTOKEN}; the token after its colon is the secret.
#pragma once

#include "source/notify/hosted/ServiceFactory.hpp"

namespace hosted {
extern const ServiceMaker MakeTelegramService;
}  // namespace hosted

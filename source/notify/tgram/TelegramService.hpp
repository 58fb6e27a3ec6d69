// Telegram bots: tgram://BOTTOKEN/CHATID[/CHATID...] calls sendMessage once per chat at
// {base or https://api.telegram.org}/bot{BOTTOKEN}; the token after its colon is the secret.
#pragma once

#include "source/notify/hosted/ServiceFactory.hpp"

namespace hosted {
int MakeTelegramService(const ServiceURL& url, const ServiceOptions& options, std::unique_ptr<HostedService>* service,
                     std::string* error);
}  // namespace hosted

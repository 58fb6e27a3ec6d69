// Discord webhooks: discord://ID/TOKEN posts {"content": ...} (cut to 2000 characters) to
// {base or https://discord.com}/api/webhooks/ID/TOKEN; the token is the secret.
#pragma once

#include "source/notify/hosted/ServiceFactory.hpp"

namespace hosted {
int MakeDiscordService(const ServiceURL& url, const ServiceOptions& options, std::unique_ptr<HostedService>* service,
                     std::string* error);
}  // namespace hosted

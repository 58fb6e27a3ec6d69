// Discord webhooks: discord://ID/TOKEN posts {"content": ...} (cut to 2000 characters) to
// {base or https://discord.com}/api/webhooks/ID/TOKEN; the token is the secret.
#pragma once

#include "source/notify/hosted/ServiceFactory.hpp"

namespace hosted {
extern const ServiceMaker MakeDiscordService;
}  // namespace hosted

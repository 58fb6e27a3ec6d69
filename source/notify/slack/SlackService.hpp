// Slack incoming webhooks: slack://T/B/X posts {"text": ...} to
// {base or https://hooks.slack.com}/services/T/B/X; the third segment is the secret.
#pragma once

#include "source/notify/hosted/ServiceFactory.hpp"

namespace hosted {
extern const ServiceMaker MakeSlackService;
}  // namespace hosted

// Slack incoming webhooks: slack://T/B/X posts {"text": ...} to
// {base or https://hooks.slack.com}/services/T/B/X; the third segment is the secret.
#pragma once

#include "source/notify/hosted/ServiceFactory.hpp"

namespace hosted {
int MakeSlackService(const ServiceURL& url, const ServiceOptions& options, std::unique_ptr<HostedService>* service,
                     std::string* error);
}  // namespace hosted

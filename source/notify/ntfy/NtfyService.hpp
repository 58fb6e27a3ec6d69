// ntfy: ntfy://[token@]host[:port]/TOPIC (http) and ntfys:// (https) publish the body to
// /TOPIC with Title and Priority header fields; the token is the secret.
#pragma once

#include "source/notify/hosted/ServiceFactory.hpp"

namespace hosted {
int MakeNtfyService(const ServiceURL& url, const ServiceOptions& options, std::unique_ptr<HostedService>* service,
                     std::string* error);
}  // namespace hosted

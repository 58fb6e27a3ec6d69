// Teams Workflows: teams://HOST[:PORT]/PATH?QUERY posts an Adaptive Card message to the
// trigger URL https://HOST[:PORT]/PATH?QUERY; its sig parameter is the secret.
#pragma once

#include "source/notify/hosted/ServiceFactory.hpp"

namespace hosted {
int MakeTeamsService(const ServiceURL& url, const ServiceOptions& options, std::unique_ptr<HostedService>* service,
                     std::string* error);
}  // namespace hosted

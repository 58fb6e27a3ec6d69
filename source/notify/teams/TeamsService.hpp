// Teams Workflows: teams://HOST[:PORT]/PATH?QUERY posts an Adaptive Card message to the
// trigger URL https://HOST[:PORT]/PATH?QUERY; its sig parameter is the secret.
#pragma once

#include "source/notify/hosted/ServiceFactory.hpp"

namespace hosted {
extern const ServiceMaker MakeTeamsService;
}  // namespace hosted

// ntfy: ntfy://[token@]host[:port]/TOPIC (http) and ntfys:// (https) publish the body to
// /TOPIC with Title and Priority header fields; the token is the secret.
#pragma once

#include "source/notify/hosted/ServiceFactory.hpp"

namespace hosted {
extern const ServiceMaker MakeNtfyService;
}  // namespace hosted

// Gotify: gotify://host[:port]/APPTOKEN (http) and gotifys:// (https) post a JSON message
// to /message with the application token in X-Gotify-Key, the secret.
#pragma once

#include "source/notify/hosted/ServiceFactory.hpp"

namespace hosted {
extern const ServiceMaker MakeGotifyService;
}  // namespace hosted

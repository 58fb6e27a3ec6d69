// Pushover: pover://USERKEY@APPTOKEN posts a message to
// {base or https://api.pushover.net}/1/messages.json; both keys are secrets.
#pragma once

#include "source/notify/hosted/ServiceFactory.hpp"

namespace hosted {
extern const ServiceMaker MakePushoverService;
}  // namespace hosted

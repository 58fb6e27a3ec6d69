// PagerDuty Events API v2: pagerduty://ROUTINGKEY[?action=trigger|resolve&dedup=KEY]
// enqueues an event at {base or https://events.pagerduty.com}/v2/enqueue; the routing key
// is the secret.
#pragma once

#include "source/notify/hosted/ServiceFactory.hpp"

namespace hosted {
extern const ServiceMaker MakePagerDutyService;
}  // namespace hosted

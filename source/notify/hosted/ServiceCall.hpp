// Delivering one notification to a hosted service: its requests in turn over one
// CHttpConn, all within the destination's time budget. A 429 or 503 that names a wait
// (the service's own field or Retry-After) is waited out and tried once more when the
// wait fits in what is left of the budget; otherwise the delivery ends with
// ORV_WEB_RATE_LIMITED and the wait, so a queue can hold the item until then. Any thread;
// each call is independent.
#pragma once

#include <string>

#include "source/notify/hosted/HostedService.hpp"

namespace hosted {

struct DeliveryResult {
  int code = 0;                // 0, or a web result code
  std::string text;            // one line: the service's error text, or what failed
  long long retryAfterS = -1;  // with ORV_WEB_RATE_LIMITED: the wait asked for (-1 unknown)
  int status = 0;              // the last HTTP status read
  int attempts = 0;            // requests sent, retries included
  int delivered = 0;           // requests the service took (one per recipient where it has several)
};

// 0 when every request was taken, else the first failure's code and text. A refusal of
// one recipient's request leaves the others to try; a rate limit or a failed exchange
// ends the delivery.
int Deliver(const HostedService& service, const Notification& notification, DeliveryResult* result);

}  // namespace hosted

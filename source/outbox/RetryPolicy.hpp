// Which failed deliveries are worth another attempt, and when. Only a failure that can
// succeed later is retried: no answer, a refused or reset connection, a temporary SMTP
// refusal (4xx, RFC 5321 4.2.1), HTTP 408, 429 and 5xx (RFC 9110 15), a busy modem.
// Everything else (SMTP 5xx, other HTTP 4xx, refused credentials, bad arguments) is
// dead at once. Stateless; safe on any thread.
#pragma once

#include <string>

#include "source/outbox/Notification.hpp"

enum class RetryVerdict { kDone, kRetry, kDead };

struct RetryJudgement {
  RetryVerdict verdict;
  const char* why;  // the table row's reason, for the item's history
};

RetryJudgement JudgeOutcome(const DeliveryOutcome& outcome);

// The wait before attempt number attempts + 1 after attempts failed ones: 30 s doubled
// per attempt, at most one hour, each wait moved by up to a fifth either way (jitter,
// so that items refused together do not come back together).
long long RetryDelayMs(int attempts);

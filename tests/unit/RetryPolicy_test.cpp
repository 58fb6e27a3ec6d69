// The retry table, row by row, and the back-off's bounds.
#include <gtest/gtest.h>

#include "orvnotify/orvnotify.h"
#include "source/outbox/RetryPolicy.hpp"

namespace {

// Checks the two decisions behind a repeated delivery: whether a failed attempt is worth another
// try, and how long to wait before it. JudgeOutcome is fed pairs of result code and server status
// from a table, while RetryDelayMs is drawn repeatedly because its result varies around a nominal
// value. Neither test sends anything.
TEST(RetryPolicy, JudgesEachKindOfFailure) {
  // The status is the server's own reply number, or 0 where there was none. The code alone does
  // not settle the verdict: ORV_MAIL_BAD_TO is retried with 452 but dead with 550, and
  // ORV_MAIL_BAD_GREETING is retried even without a reply.
  struct Case {
    int code;
    int status;
    RetryVerdict verdict;
  } const kCases[] = {
      {0, 0, RetryVerdict::kDone},
      {ORV_WEB_BODY_CUT, 0, RetryVerdict::kDone},
      // The connection: refused, reset, timed out, unresolved.
      {ORVNOTIFY_FAMILY_MAIL + ORV_SOCK_CONNECT_FAILED, 0, RetryVerdict::kRetry},
      {ORVNOTIFY_FAMILY_MAIL + ORV_SOCK_IO_FAILED, 0, RetryVerdict::kRetry},
      {ORV_MAIL_TIMEOUT, 0, RetryVerdict::kRetry},
      {ORVNOTIFY_FAMILY_WEB + ORV_SOCK_UNRESOLVED, 0, RetryVerdict::kRetry},
      {ORVNOTIFY_FAMILY_WEB + ORV_SOCK_PROXY_AUTH, 0, RetryVerdict::kDead},
      // SMTP: 4xx again later, 5xx never.
      {ORV_MAIL_BAD_GREETING, 421, RetryVerdict::kRetry},
      {ORV_MAIL_UNEXPECTED_REPLY, 450, RetryVerdict::kRetry},
      {ORV_MAIL_UNEXPECTED_REPLY, 451, RetryVerdict::kRetry},
      {ORV_MAIL_BAD_TO, 452, RetryVerdict::kRetry},
      {ORV_MAIL_BAD_TO, 550, RetryVerdict::kDead},
      {ORV_MAIL_UNEXPECTED_REPLY, 554, RetryVerdict::kDead},
      {ORV_MAIL_REFUSED, 535, RetryVerdict::kDead},
      {ORV_MAIL_BAD_GREETING, 0, RetryVerdict::kRetry},
      {ORV_MAIL_AUTH_UNSUPPORTED, 250, RetryVerdict::kDead},
      {ORV_MAIL_BAD_ARGUMENT, 0, RetryVerdict::kDead},
      {ORV_MAIL_FILE_FAILED, 0, RetryVerdict::kDead},
      // HTTP: 408, 429 and 5xx again later; other 4xx never.
      {ORVNOTIFY_WEB_STATUS_BASE - 408, 408, RetryVerdict::kRetry},
      {ORVNOTIFY_WEB_STATUS_BASE - 429, 429, RetryVerdict::kRetry},
      {ORVNOTIFY_WEB_STATUS_BASE - 500, 500, RetryVerdict::kRetry},
      {ORVNOTIFY_WEB_STATUS_BASE - 503, 503, RetryVerdict::kRetry},
      {ORVNOTIFY_WEB_STATUS_BASE - 404, 404, RetryVerdict::kDead},
      {ORVNOTIFY_WEB_STATUS_BASE - 401, 401, RetryVerdict::kDead},
      {ORV_WEB_SERVER_AUTH, 0, RetryVerdict::kDead},
      {ORV_WEB_NO_STATUS, 0, RetryVerdict::kRetry},
      // A busy modem, a trap that did not go out, an unreachable pop-up receiver.
      {ORV_PAGER_PORT_FAILED, 0, RetryVerdict::kRetry},
      {ORV_PAGER_DIAL_FAILED, 0, RetryVerdict::kRetry},
      {ORV_PAGER_BAD_ARGUMENT, 0, RetryVerdict::kDead},
      {ORV_SNMP_SEND_FAILED, 0, RetryVerdict::kRetry},
      {ORV_SNMP_EX_SEND, 0, RetryVerdict::kRetry},
      {ORV_SNMP_EX_DESTINATION, 0, RetryVerdict::kDead},
      {ORV_WMS_CONNECT_FAILED, 0, RetryVerdict::kRetry},
      {ORV_WMS_INVALID_PARAMETER, 0, RetryVerdict::kDead},
      {ORV_EVENT_BAD_SOURCE, 0, RetryVerdict::kDead},
      // IM: no server or a held-back account later; a refused login never.
      {ORV_IM_NO_SERVER, 0, RetryVerdict::kRetry},
      {ORV_IM_BLOCKED, 0, RetryVerdict::kRetry},
      {ORV_IM_TIMEOUT, 0, RetryVerdict::kRetry},
      {ORV_IM_REFUSED, 0, RetryVerdict::kDead},
      {ORV_IM_NOT_REACHED, 0, RetryVerdict::kDead},
      {ORV_OUTBOX_BAD_PAYLOAD, 0, RetryVerdict::kDead},
  };
  for (const auto& c : kCases) {
    DeliveryOutcome outcome;
    outcome.code = c.code;
    outcome.status = c.status;
    EXPECT_EQ(JudgeOutcome(outcome).verdict, c.verdict) << c.code << " status " << c.status;
  }
}

TEST(RetryPolicy, BackOffDoublesFromThirtySecondsToAnHour) {
  // The wait doubles from 30000 ms up to 1920000 at the seventh attempt. The next doubling would
  // give 3840000, so from the eighth on the cap of 3600000 applies.
  const long long kNominal[] = {30000, 60000, 120000, 240000, 480000, 960000, 1920000, 3600000, 3600000, 3600000};
  for (int attempts = 1; attempts <= 10; ++attempts) {
    const long long nominal = kNominal[attempts - 1];
    // A single draw could land inside the bounds by luck, so each attempt count is drawn 50 times.
    for (int draw = 0; draw < 50; ++draw) {
      const long long delay = RetryDelayMs(attempts);
      // The spread is a fifth either way: the first wait lies between 24000 and 36000 ms.
      EXPECT_GE(delay, nominal - nominal / 5) << attempts;
      // The cap also holds after the spread is added, so a nominal hour can only get shorter, down
      // to 2880000 ms.
      EXPECT_LE(delay, std::min(nominal + nominal / 5, 3600000LL)) << attempts;
    }
  }
  // Doubling a thousand times would overflow any integer type, so a huge attempt count must still
  // end at the cap.
  EXPECT_LE(RetryDelayMs(1000), 3600000);
}

}  // namespace

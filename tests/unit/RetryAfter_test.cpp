/*
 * Turns Retry-After values into a wait in seconds, counted from a given time, and HTTP dates into
 * Unix seconds, and compares both with fixed numbers.
 */
#include "source/util/http/RetryAfter.hpp"

#include <gtest/gtest.h>

namespace {

// Sun, 06 Nov 1994 08:49:37 GMT, the example of RFC 9110 5.6.7.
constexpr long long kExample = 784111777;

TEST(RetryAfter, ReadsDelaySecondsAndEachDateForm) {
  struct Case {
    const char* value;
    long long now;
    long long wait;
  };
  // An unreadable value gives -1, which differs from 0, no wait left: 30 s before the date gives
  // 30, 30 s after it gives 0. A longer wait than kMaxRetryAfterS is cut to it.
  const Case cases[] = {
      {"120", 0, 120},
      {" 5 ", 0, 5},
      {"0", 0, 0},
      {"99999999999", 0, http::kMaxRetryAfterS},
      {"Sun, 06 Nov 1994 08:49:37 GMT", kExample - 30, 30},
      {"Sunday, 06-Nov-94 08:49:37 GMT", kExample - 30, 30},
      {"Sun Nov  6 08:49:37 1994", kExample - 30, 30},
      {"Sun, 06 Nov 1994 08:49:37 GMT", kExample + 30, 0},  // already past
      {"-5", 0, -1},
      {"1.5", 0, -1},
      {"soon", 0, -1},
      {"Sun, 06 Nov 1994 08:49:37 CET", 0, -1},
      {"Sun, 06 Xyz 1994 08:49:37 GMT", 0, -1},
      {"", 0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(http::RetryAfterSeconds(c.value, static_cast<std::time_t>(c.now)), c.wait) << c.value;
}

TEST(RetryAfter, HttpDateIsUnixSeconds) {
  EXPECT_EQ(http::ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), kExample);
  EXPECT_EQ(http::ParseHttpDate("Thu, 01 Jan 1970 00:00:00 GMT"), 0);
  // One second before 1 March 2020, which is 1583020800, so the leap day has to be counted.
  EXPECT_EQ(http::ParseHttpDate("Sat, 29 Feb 2020 23:59:59 GMT"), 1583020799);
}

}  // namespace

// Retry-After in both of its forms (RFC 9110 10.2.3), and what is not one.
#include <gtest/gtest.h>

#include "source/util/http/RetryAfter.hpp"

namespace {

TEST(RetryAfter, ReadsSecondsAndTheThreeDateForms) {
  // 1994-11-06 08:49:37 UTC, RFC 9110's example.
  const long long now = 784111777000LL - 60000;
  struct Case {
    const char* value;
    long long ms;
  } const kCases[] = {
      {"120", 120000},
      {" 7 ", 7000},
      {"0", 0},
      {"Sun, 06 Nov 1994 08:49:37 GMT", 60000},
      {"Sunday, 06-Nov-94 08:49:37 GMT", 60000},
      {"Sun Nov  6 08:49:37 1994", 60000},
      {"Sun, 06 Nov 1994 08:40:00 GMT", 0},  // in the past
      {"99999999999", 24LL * 3600 * 1000},  // at most a day
      {"12s", 0},
      {"-5", 0},
      {"soon", 0},
      {"", 0},
  };
  for (const Case& c : kCases) EXPECT_EQ(RetryAfterMs(c.value, now), c.ms) << c.value;
  EXPECT_EQ(RetryAfterMs(nullptr, now), 0);
}

}  // namespace

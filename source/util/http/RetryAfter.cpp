// Reads Retry-After; see RetryAfter.hpp.
#include "source/util/http/RetryAfter.hpp"

#include <chrono>
#include <cstring>
#include <ctime>

namespace {

const long long kMostMs = 24LL * 3600 * 1000;

long long Bounded(long long ms) { return ms < 0 ? 0 : ms > kMostMs ? kMostMs : ms; }

}  // namespace

long long RetryAfterMs(const char* value, long long nowMs) {
  if (value == nullptr) return 0;
  while (*value == ' ' || *value == '\t') ++value;
  if (*value >= '0' && *value <= '9') {
    long long seconds = 0;
    const char* p = value;
    for (; *p >= '0' && *p <= '9'; ++p)
      if (seconds < kMostMs) seconds = seconds * 10 + (*p - '0');
    while (*p == ' ' || *p == '\t') ++p;
    return *p == '\0' ? Bounded(seconds * 1000) : 0;
  }
  // The three date forms; always GMT.
  const char* const kForms[] = {"%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT", "%a %b %e %H:%M:%S %Y"};
  for (const char* form : kForms) {
    std::tm tm{};
    const char* end = ::strptime(value, form, &tm);
    if (end == nullptr) continue;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') continue;
    return Bounded(static_cast<long long>(::timegm(&tm)) * 1000 - nowMs);
  }
  return 0;
}

long long WallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

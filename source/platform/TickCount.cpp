// Milliseconds since boot from CLOCK_BOOTTIME (it keeps counting through suspend, as the
// tick count does), truncated to 32 bits.
#include "source/platform/TickCount.hpp"

#include <time.h>

uint32_t TickCountMs() {
  timespec ts{};
  if (::clock_gettime(CLOCK_BOOTTIME, &ts) != 0) ::clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

// The instant-message channel's clock: monotonic milliseconds (a step of the wall clock
// never makes a wait last hours or a held-back account free early) and the sleep of
// the pause between two messages. Tests replace both to pass seconds at once.
#pragma once

#include <cstdint>

namespace im {

// Milliseconds on a monotonic clock with an arbitrary origin.
int64_t NowMs();
// Sleeps ms milliseconds (nothing for 0 or less).
void SleepMs(int64_t ms);

// For tests: a clock and a sleep of their own, or the real ones again (null, null).
// Set while no conversation runs.
using NowFunction = int64_t (*)();
using SleepFunction = void (*)(int64_t ms);
void SetClockForTest(NowFunction now, SleepFunction sleep);

}  // namespace im

// The pause of the instant-message senders: the wait that an OSCAR sender keeps between
// two messages (its end a Deadline, IMSenderICQ.cpp). Tests replace the sleep so that
// the seconds pass at once.
#pragma once

#include <cstdint>

namespace im {

// Sleeps ms milliseconds (nothing for 0 or less).
void SleepMs(int64_t ms);

// For tests: a sleep of their own, or the real one again (null). Set while no
// conversation runs.
using SleepFunction = void (*)(int64_t ms);
void SetSleepForTest(SleepFunction sleep);

}  // namespace im

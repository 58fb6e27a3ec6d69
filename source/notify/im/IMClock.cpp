// The instant-message channel's monotonic clock and its test hook.
#include "source/notify/im/IMClock.hpp"

#include <atomic>
#include <chrono>
#include <thread>

namespace im {
namespace {

// Reads the time and sleeps through two atomic function pointers, loaded afresh on each call, so a
// replacement takes effect at the next call. Readings are only good for differences between them.
int64_t RealNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void RealSleep(int64_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::atomic<NowFunction> g_now{&RealNow};
std::atomic<SleepFunction> g_sleep{&RealSleep};

}  // namespace

int64_t NowMs() { return g_now.load(std::memory_order_acquire)(); }

void SleepMs(int64_t ms) {
  // Tested here as well as in RealSleep, so a replacement sleep is not called with zero or less.
  if (ms > 0) g_sleep.load(std::memory_order_acquire)(ms);
}

void SetClockForTest(NowFunction now, SleepFunction sleep) {
  g_now.store(now ? now : &RealNow, std::memory_order_release);
  g_sleep.store(sleep ? sleep : &RealSleep, std::memory_order_release);
}

}  // namespace im

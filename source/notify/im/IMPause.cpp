// The instant-message senders' pause and its test hook.
#include "source/notify/im/IMPause.hpp"

#include <atomic>
#include <chrono>
#include <thread>

namespace im {
namespace {

void RealSleep(int64_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::atomic<SleepFunction> g_sleep{&RealSleep};

}  // namespace

void SleepMs(int64_t ms) {
  if (ms > 0) g_sleep.load(std::memory_order_acquire)(ms);
}

void SetSleepForTest(SleepFunction sleep) { g_sleep.store(sleep ? sleep : &RealSleep, std::memory_order_release); }

}  // namespace im

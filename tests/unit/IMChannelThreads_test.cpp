// labels: concurrency
// Threads that share the pooled IM senders through the C exports and the class
// interface: no sender is freed while a channel or the pool still holds it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "orvnotify/orvnotify.hpp"
#include "source/notify/im/IMSenderPool.hpp"
#include "support/IMPeek.hpp"

namespace {

using orvtest::FakeIMSender;

TEST(IMChannelThreads, ExportsAndHandlesShareSendersSafely) {
  SetIMSenderMakerForTest(&FakeIMSender::Make);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 50; ++i) {
        IM_TYPE type = (t + i) % 2 ? IM_ICQ : IM_AIM;
        if (t % 2 == 0) {
          if (SendInstantMessageEx(type, "alice", "pw", "bob;carol", "hi", PROXY_NONE, nullptr, 0, nullptr, nullptr,
                                   MUL_US_ASCII, 0, 5, "127.0.0.1", 1) != 0)
            ++failures;
        } else {
          CIMChannel* channel = CORVNotify::EstabChannelIM(type, "alice", "pw", "bob", nullptr, 0);
          if (channel == nullptr || channel->SendIM("hi", 0, MUL_US_ASCII, nullptr) == 0) ++failures;
          if (i % 3 == 0) CORVNotify::ResetChannelIM(type);
          if (channel) channel->Release();
        }
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  CORVNotify::ResetChannelIM(IM_ICQ);
  CORVNotify::ResetChannelIM(IM_AIM);
  EXPECT_EQ(FakeIMSender::s_live.load(), 0);
  SetIMSenderMakerForTest(nullptr);
}

}  // namespace

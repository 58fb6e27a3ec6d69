// labels: concurrency
// The sender pool: slots fill once, a copy shares and never deletes, unload empties it.
#include "frame/SenderPool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

#include "frame/BaseSender.hpp"
#include "orvnotify/orvnotify.hpp"

namespace {

std::atomic<int> g_live{0};

class CountingSender : public CBaseSender {
 public:
  CountingSender() { ++g_live; }
  ~CountingSender() override { --g_live; }
  bool accquire() override { return true; }
  bool release() override { return true; }
};

constexpr int kTestSlot = 3;  // a reserved slot no channel uses

TEST(SenderPool, FillsOnceAndIsDeletedAtUnload) {
  CCriticalSection lock("TEST");
  int made = 0;
  auto make = [&] {
    ++made;
    return static_cast<CBaseSender*>(new (std::nothrow) CountingSender);
  };
  ASSERT_TRUE(PoolFill(kTestSlot, lock, make));
  CBaseSender* first = PoolGet(kTestSlot);
  ASSERT_TRUE(PoolFill(kTestSlot, lock, make));
  EXPECT_EQ(PoolGet(kTestSlot), first);
  EXPECT_EQ(made, 1);

  {
    CORVNotify::CSenderPool copy;
    copy = CORVNotify::m_senders;
    EXPECT_EQ(copy.m_slot[kTestSlot], first);
  }  // the copy's destructor must not delete the shared sender
  EXPECT_EQ(g_live.load(), 1);

  PoolDeleteAll();
  EXPECT_EQ(g_live.load(), 0);
  EXPECT_EQ(PoolGet(kTestSlot), nullptr);
}

TEST(SenderPool, FailedCreationLeavesTheSlotEmpty) {
  CCriticalSection lock("TEST");
  EXPECT_FALSE(PoolFill(kTestSlot, lock, [] { return static_cast<CBaseSender*>(nullptr); }));
  EXPECT_EQ(PoolGet(kTestSlot), nullptr);
  EXPECT_EQ(PoolGet(-1), nullptr);
  EXPECT_EQ(PoolGet(CORVNotify::CSenderPool::kSlots), nullptr);
}

TEST(SenderPool, ThreadsRacingForOneSlotShareOneSender) {
  CCriticalSection lock("TEST");
  std::atomic<int> made{0};
  std::vector<std::thread> threads;
  std::vector<CBaseSender*> seen(16, nullptr);
  for (int i = 0; i < 16; ++i)
    threads.emplace_back([&, i] {
      PoolFill(kTestSlot, lock, [&] {
        ++made;
        return static_cast<CBaseSender*>(new (std::nothrow) CountingSender);
      });
      seen[i] = PoolGet(kTestSlot);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(made.load(), 1);
  for (CBaseSender* s : seen) EXPECT_EQ(s, seen[0]);
  PoolDeleteAll();
  EXPECT_EQ(g_live.load(), 0);
}

TEST(FactoryError, FactoriesFailingOnManyThreadsLeaveOneOfTheirCodes) {
  // Refusals on many threads at once write the last-error slot together (ThreadSanitizer
  // watches this); what is left is one of the codes they wrote.
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([i] {
      for (int n = 0; n < 200; ++n) {
        if (i % 2 == 0)
          EXPECT_EQ(CORVNotify::EstabChannelSMTP("a@b", 0, "c@d", 0, nullptr, 25, nullptr, nullptr), nullptr);
        else
          EXPECT_EQ(CORVNotify::EstabChannelWeb("", 80, nullptr, nullptr, 0), nullptr);
        int code = CORVNotify::GetError();
        EXPECT_TRUE(code == ORV_MAIL_BAD_SERVER || code == ORV_WEB_BAD_HOST) << code;
      }
    });
  for (auto& t : threads) t.join();
}

}  // namespace

// The lock wrappers: re-entrancy, the guarded unlock and the guard's depth.
#include "frame/Locks.hpp"

#include <gtest/gtest.h>

#include <thread>

// labels: concurrency

namespace {

TEST(Locks, CountedLockIsReentrantAndIgnoresStrayUnlock) {
  CCountedLock lock;
  lock.Unlock();  // not held: nothing happens
  lock.Lock();
  lock.Lock();
  lock.Unlock();
  lock.Unlock();
  lock.Unlock();
  bool taken = false;
  std::thread other([&] {
    lock.Lock();
    taken = true;
    lock.Unlock();
  });
  other.join();
  EXPECT_TRUE(taken);
}

TEST(Locks, GuardNestsAndReleasesAll) {
  CCountedLock lock;
  int counter = 0;
  auto work = [&] {
    for (int i = 0; i < 1000; ++i) {
      CLockGuard guard(&lock);
      guard.Acquire();
      guard.Acquire();
      ++counter;
      guard.Release();
    }  // the destructor releases the rest
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(counter, 2000);
}

TEST(Locks, CriticalSectionSerialises) {
  CCriticalSection section("TEST");
  int counter = 0;
  auto work = [&] {
    for (int i = 0; i < 1000; ++i) {
      CAutoLock hold(&section);
      ++counter;
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(counter, 2000);
  EXPECT_STREQ(section.Name(), "TEST");
}

}  // namespace

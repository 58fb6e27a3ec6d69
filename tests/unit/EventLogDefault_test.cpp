// The process-wide default logger behind ReportEventLog: it opens "ORVNotify" on first
// use, and threads that report at once share it safely.
// labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "orvnotify/orvnotify_event.h"
#include "support/TestEnv.hpp"

namespace {

TEST(EventLogDefault, FirstReportsFromManyThreadsOpenTheDefaultSourceOnce) {
  orvtest::TempDir dir;
  ::setenv("ORVNOTIFY_REGISTRY_DIR", dir.File("registry").c_str(), 1);
  // Not registered yet: the first report goes out under the default name all the same.
  EXPECT_EQ(ReportEventLog(4, 1, "before registration"), ORV_OK);
  ASSERT_EQ(CreateEventSource(nullptr, nullptr, 0), ORV_OK);

  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&failures, t] {
      for (int i = 0; i < 20; ++i) {
        std::string text = "thread " + std::to_string(t) + " report " + std::to_string(i);
        if (ReportEventLog(4, 5, text.c_str()) != ORV_OK) ++failures;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);

  // Re-initialising while others report is safe too.
  std::thread reporter([&failures] {
    for (int i = 0; i < 20; ++i)
      if (ReportEventLog(2, 5, "while re-initialising") != ORV_OK) ++failures;
  });
  for (int i = 0; i < 10; ++i) EXPECT_EQ(InitDefaultEventSource(nullptr), ORV_OK);
  reporter.join();
  EXPECT_EQ(failures.load(), 0);
  ::unsetenv("ORVNOTIFY_REGISTRY_DIR");
}

}  // namespace

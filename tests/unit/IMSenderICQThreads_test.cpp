// labels: concurrency
// Many threads sending ICQ messages through the C exports at once: to a port where
// nothing listens, and to the scripted OSCAR network.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "orvnotify/orvnotify.hpp"
#include "support/IMPeek.hpp"
#include "tools/peers/OscarNetwork.hpp"

namespace {

using orvtest::OscarNetwork;

// Sixteen threads make 100 calls each on one account, so a shared lock or table that broke under
// load would show up as a stray result.
TEST(IMSenderICQThreads, ManyThreadsToAClosedPort) {
  std::atomic<int> unexpected{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t)
    threads.emplace_back([&unexpected] {
      for (int i = 0; i < 100; ++i) {
        int r = SendInstantMessageEx(IM_ICQ, "12345678", "secret", "bob", "hi", PROXY_NONE, nullptr, 0, nullptr,
                                     nullptr, 0, 0, 2, "127.0.0.1", 1);
        // Accepts the 100 codes just below ORVNOTIFY_FAMILY_IM, so the test does not pin which
        // connect failure is reported.
        if (r >= ORVNOTIFY_FAMILY_IM || r < ORVNOTIFY_FAMILY_IM - 100) ++unexpected;
      }
    });
  // The lambdas hold a reference to this frame's counter, so the threads must end before it is
  // read or leaves scope.
  for (auto& th : threads) th.join();
  EXPECT_EQ(unexpected.load(), 0);
}

TEST(IMSenderICQThreads, ThreadsShareTheNetwork) {
  orvtest::InstantPauses::Install();  // the 3 s pauses pass at once
  OscarNetwork net;
  net.SetBuddies({"bob"});
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 3; ++i)
        if (SendInstantMessageEx(IM_ICQ, "12345678", "secret", "bob", "hi", PROXY_NONE, nullptr, 0, nullptr,
                                 nullptr, 0, 0, 5, "127.0.0.1", net.LoginPort()) != 0)
          ++failures;
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  int messages = 0;
  for (const std::string& f : net.Received(OscarNetwork::kBos))
    if (f.size() > 10 && f.substr(6, 4) == OscarNetwork::Hex("0004 0006")) ++messages;
  EXPECT_EQ(messages, 24);
  orvtest::InstantPauses::Uninstall();
}

}  // namespace

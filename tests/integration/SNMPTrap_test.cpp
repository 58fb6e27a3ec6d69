// SNMPv1 traps delivered to a real snmptrapd on 127.0.0.1:162, checked from its log:
// community, enterprise, generic and specific trap, and every text binding; sixteen
// threads sending at once lose none.
// peers: snmptrapd
// labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "orvnotify/CSNMPTrap.hpp"
#include "orvnotify/orvnotify_snmp.h"
#include "support/SnmptrapdLog.hpp"
#include "support/TestEnv.hpp"

namespace {

using orvtest::LoggedTrap;
using orvtest::LoggedTraps;

// The wait gives the receiver time to write its log after a send has returned. Pass 0 where the
// trap must be absent and a later one has already been logged.
bool FindTrap(const std::string& marker, LoggedTrap* found, int waitMs = 5000) {
  return orvtest::FindLoggedTrap(marker, found, waitMs);
}

// In these SNMPv1 traps the text bindings are named by the enterprise OID itself, without the 0
// and trap number that the v2c tests expect.
std::string TextBinding(const std::string& text) {
  return orvtest::LoggedTextBinding(".1.3.6.1.4.1.5931.141", text);
}

// The process number separates test processes that write to the same log, and the counter
// separates calls within one process, giving for example fields-4321-0. The counter is atomic, so
// concurrent calls get different numbers too.
std::string Marker(const char* name) {
  static std::atomic<int> serial{0};
  return std::string(name) + "-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
}

TEST(SNMPTrapDelivery, EveryFieldAndBindingArrives) {
  std::string marker = Marker("fields");
  // The list of texts ends at the null pointer, and the cast gives it the same type as the texts
  // before it. The second text holds an empty line and splits into two, so three arguments become
  // four bindings.
  int r = SendSNMPTrap("127.0.0.1", 42, "ops", ("alpha " + marker).c_str(), "beta\r\n\r\ngamma with spaces",
                       "delta", static_cast<const char*>(nullptr));
  ASSERT_EQ(r, 0);
  LoggedTrap trap;
  ASSERT_TRUE(FindTrap(marker, &trap));
  EXPECT_EQ(trap.fields["v"], "0");
  EXPECT_EQ(trap.fields["c"], "ops");
  EXPECT_EQ(trap.fields["e"], ".1.3.6.1.4.1.5931.141");
  // In SNMPv1 the generic trap 6 means enterprise specific, which is what makes the specific
  // number 42 meaningful.
  EXPECT_EQ(trap.fields["g"], "6");
  EXPECT_EQ(trap.fields["s"], ".42");  // snmptrapd shows the specific trap as an OID arc
  EXPECT_NE(trap.fields["a"], "0.0.0.0");
  EXPECT_EQ(trap.bindings,
            (std::vector<std::string>{TextBinding("alpha " + marker), TextBinding("beta"),
                                      TextBinding("gamma with spaces"), TextBinding("delta")}));
}

TEST(SNMPTrapDelivery, FiftyBindingsAndTheDefaultCommunity) {
  std::string marker = Marker("fifty");
  CSNMPTrap trap;
  trap.SetConfig(0x80000000ul, "public");
  // Sixty lines are more than one trap carries: refused, nothing sent, never cut to fifty.
  for (int i = 0; i < 60; ++i) trap.InsertOneSentence((marker + " #" + std::to_string(i)).c_str());
  ASSERT_EQ(trap.SendTrap("localhost"), ORV_SNMP_TEXT_TOO_LONG);
  trap.ResetBuffer();
  for (int i = 0; i < 50; ++i) trap.InsertOneSentence((marker + " #" + std::to_string(i)).c_str());
  ASSERT_EQ(trap.SendTrap("localhost"), 0);
  LoggedTrap logged;
  ASSERT_TRUE(FindTrap(marker, &logged));
  EXPECT_EQ(logged.fields["c"], "public");
  ASSERT_EQ(logged.bindings.size(), 50u);
  EXPECT_EQ(logged.bindings[49], TextBinding(marker + " #49"));
}

// The same marker goes into the calls that carry text, so a single search at the end shows that
// none of them reached the receiver.
TEST(SNMPTrapDelivery, FailuresAndWhatUdpCannotTell) {
  std::string marker = Marker("nobody");
  // Nobody listens on 127.0.0.3:162; a datagram send cannot notice, so this succeeds.
  EXPECT_EQ(SendSNMPTrap("127.0.0.3", 1, "public", marker.c_str(), static_cast<const char*>(nullptr)), 0);
  // The expected code is the sum of the SNMP family base and the socket error, so a caller can
  // tell both the protocol and the cause from it.
  EXPECT_EQ(
      SendSNMPTrap("no-such-host.invalid", 1, "public", marker.c_str(), static_cast<const char*>(nullptr)),
      ORVNOTIFY_FAMILY_SNMP + ORV_SOCK_UNRESOLVED);
  EXPECT_EQ(SendSNMPTrap("127.0.0.1", 1, "public", static_cast<const char*>(nullptr)),
            ORV_SNMP_MISSING_ARGUMENT);
  // Texts that are empty or hold only line ends leave no binding, and the result is the same as
  // when no text was given at all.
  EXPECT_EQ(SendSNMPTrap("127.0.0.1", 1, "public", "", "\r\n", static_cast<const char*>(nullptr)),
            ORV_SNMP_MISSING_ARGUMENT);
  // A later trap to the real receiver arrives; the ones above did not.
  std::string after = Marker("after");
  ASSERT_EQ(SendSNMPTrap("127.0.0.1", 1, "public", after.c_str(), static_cast<const char*>(nullptr)), 0);
  LoggedTrap trap;
  ASSERT_TRUE(FindTrap(after, &trap));
  // The wait is 0 because the later trap is already in the log, so the search need not allow time
  // for the earlier ones.
  EXPECT_FALSE(FindTrap(marker, &trap, 0));
}

TEST(SNMPTrapDelivery, SixteenThreadsLoseNoTrap) {
  const int kThreads = 16, kEach = 10;
  std::string marker = Marker("threads");
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread has an object of its own, so the test covers separate objects in parallel and
      // says nothing about sharing one between threads.
      CSNMPTrap own;  // half the threads keep one object, half use the C export
      for (int i = 0; i < kEach; ++i) {
        std::string text = marker + " " + std::to_string(t) + "/" + std::to_string(i);
        // Odd thread numbers use the object and even ones the export, which gives 8 * 10 = 80
        // traps by each route, mixed in time.
        int r = t % 2 ? own.SendTrap("127.0.0.1", static_cast<unsigned long>(t), "public", text.c_str())
                      : SendSNMPTrap("127.0.0.1", static_cast<unsigned long>(t), "public", text.c_str(),
                                     static_cast<const char*>(nullptr));
        if (r != 0) ++failures;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // keep the receiver's queue short
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  auto count = [&] {
    int n = 0;
    // An SNMPv1 trap carries no uptime or trap OID binding, so the text is already the first one.
    // The check for an empty list has to come before that access.
    for (const LoggedTrap& t : LoggedTraps())
      if (!t.bindings.empty() && t.bindings[0].find(marker + " ") != std::string::npos) ++n;
    return n;
  };
  EXPECT_TRUE(orvtest::WaitUntil([&] { return count() == kThreads * kEach; }, std::chrono::seconds(20)));
  EXPECT_EQ(count(), kThreads * kEach);
}

}  // namespace

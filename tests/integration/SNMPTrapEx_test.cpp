// SNMPv2c traps delivered to a real snmptrapd on 127.0.0.1:162, checked from its log:
// the community, sysUpTime.0, snmpTrapOID.0 and one text binding per line.
// peers: snmptrapd
// labels: concurrency
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "orvnotify/orvnotify_snmp.h"
#include "support/SnmptrapdLog.hpp"
#include "support/TestEnv.hpp"

namespace {

// The value is the same for the whole process, so each test puts a prefix of its own in front. It
// holds digits only, at most five, which also makes it usable as an OID arc.
std::string Unique() { return std::to_string(::getpid() % 100000); }

// The trap number 5 becomes the last arc of the trap OID, after a 0. The empty line between the
// two texts yields no binding, so there are two standard bindings and two texts, four in total.
TEST(SNMPTrapExDelivery, NumberFiveAndOneBindingPerLine) {
  std::string marker = "v2c-" + Unique();
  ASSERT_EQ(SendSNMPTrapEx("127.0.0.1", 5, "public", ("first line\r\n\r\nsecond " + marker).c_str()), 0);
  orvtest::LoggedTrap trap;
  ASSERT_TRUE(orvtest::FindLoggedTrap(marker, &trap));
  // The version field holds the number used on the wire, where 1 means SNMPv2c and 0 means SNMPv1.
  EXPECT_EQ(trap.fields["v"], "1");
  EXPECT_EQ(trap.fields["c"], "public");
  ASSERT_EQ(trap.bindings.size(), 4u);
  // A result of 0 from rfind with position 0 means that the string starts with this text; the tick
  // count after it differs from run to run.
  EXPECT_EQ(trap.bindings[0].rfind(".1.3.6.1.2.1.1.3.0 = Timeticks: (", 0), 0u) << trap.bindings[0];
  EXPECT_EQ(trap.bindings[1], ".1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.4.1.5931.141.0.5");
  EXPECT_EQ(trap.bindings[2], orvtest::LoggedTextBinding(".1.3.6.1.4.1.5931.141.0.5", "first line"));
  EXPECT_EQ(trap.bindings[3], orvtest::LoggedTextBinding(".1.3.6.1.4.1.5931.141.0.5", "second " + marker));
}

TEST(SNMPTrapExDelivery, EmptyTextSendsOnlyTheStandardBindings) {
  // A trap OID of its own finds this trap in the log.
  std::string suffix = "77." + Unique();
  ASSERT_EQ(SendSNMPTrapExWithEnterprise("localhost", ".1.3.6.1.4.1.5931", suffix.c_str(), "ops", ""), 0);
  orvtest::LoggedTrap trap;
  ASSERT_TRUE(orvtest::FindLoggedTrap("OID: .1.3.6.1.4.1.5931." + suffix, &trap));
  EXPECT_EQ(trap.fields["c"], "ops");
  EXPECT_EQ(trap.bindings.size(), 2u);
}

// The suffix is appended to the enterprise with a dot, so .99 and 0.3 give .99.0.3. That OID names
// the trap and also its text binding.
TEST(SNMPTrapExDelivery, EnterpriseAndSuffix) {
  std::string marker = "ent-" + Unique();
  ASSERT_EQ(SendSNMPTrapExWithEnterprise("127.0.0.1", ".1.3.6.1.4.1.99", "0.3", "public", marker.c_str()), 0);
  orvtest::LoggedTrap trap;
  ASSERT_TRUE(orvtest::FindLoggedTrap(marker, &trap));
  ASSERT_EQ(trap.bindings.size(), 3u);
  EXPECT_EQ(trap.bindings[1], ".1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.4.1.99.0.3");
  EXPECT_EQ(trap.bindings[2], orvtest::LoggedTextBinding(".1.3.6.1.4.1.99.0.3", marker));
}

TEST(SNMPTrapExDelivery, ConcurrentCallsLoseNoTrap) {
  const int kThreads = 16, kEach = 10;
  std::string marker = "v2c-threads-" + Unique();
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  // The thread number t is captured by value because the loop goes on changing it. The other
  // captures are references to locals, which is valid because the threads are joined before those
  // go out of scope.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        std::string text = marker + " " + std::to_string(t) + "/" + std::to_string(i);
        if (SendSNMPTrapEx("127.0.0.1", t, "public", text.c_str()) != 0) ++failures;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // keep the receiver's queue short
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  auto count = [&] {
    int n = 0;
    for (const orvtest::LoggedTrap& t : orvtest::LoggedTraps())
      if (t.bindings.size() == 3 && t.bindings[2].find(marker + " ") != std::string::npos) ++n;
    return n;
  };
  // A send returns before the receiver has logged the trap, so the count is polled until it
  // reaches 16 * 10 = 160. The check after it prints the real number and also catches a surplus.
  EXPECT_TRUE(orvtest::WaitUntil([&] { return count() == kThreads * kEach; }, std::chrono::seconds(20)));
  EXPECT_EQ(count(), kThreads * kEach);
}

}  // namespace

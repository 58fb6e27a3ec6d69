// SNMPv3 traps and informs, v2c informs, delivered to a real snmptrapd on 127.0.0.1:162
// and checked from its log: one table of (auth, priv) pairs, each sent as a trap (keys
// localized to our engine) and as an inform (to snmptrapd's engine, found by discovery,
// and acknowledged). A wrong passphrase is dropped, and refused for an inform.
// peers: snmptrapd
// labels: concurrency
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "orvnotify/orvnotify_snmp.h"
#include "support/SnmptrapdLog.hpp"
#include "support/TestEnv.hpp"

namespace {

const char kAuthPass[] = "authpassword1";
const char kPrivPass[] = "privpassword1";
// This is the enterprise .1.3.6.1.4.1.5931 followed by the suffix 141.0.9. Calls that pass a null
// enterprise are checked against the same OID, so they rely on the library's default being that
// enterprise.
const char kTrapOid[] = ".1.3.6.1.4.1.5931.141.0.9";

// The senders' engine is the one the peer's users are localized to; its boots are kept
// in the peer's registry, shared by every test process of the run.
class SNMPv3Delivery : public ::testing::Test {
 protected:
  // gtest runs this once, before the first test of the suite and so before a test starts threads
  // that send. Nothing resets the variables, and they stay in force for the rest of the process.
  static void SetUpTestSuite() {
    ::setenv("ORVNOTIFY_SNMP_ENGINE_ID", orvtest::PeerValue("snmptrapd", "engineid").c_str(), 1);
    ::setenv("ORVNOTIFY_REGISTRY_DIR", orvtest::PeerValue("snmptrapd", "registry").c_str(), 1);
  }
};

// There is no counter here, so within one process each call has to pass a different text;
// otherwise a search could find the trap of another test.
std::string Marker(const std::string& what) { return what + "-" + std::to_string(::getpid() % 100000); }

struct Pair {
  const char* user;
  ORV_SnmpAuth auth;
  ORV_SnmpPriv priv;
};

// Other tests pick rows by position: index 7 is sha-aes, and 8 to 11 run from sha256-aes to
// md5-aes256. New rows belong at the end. The last two need a cipher key longer than the digest,
// 32 bytes from MD5's 16 and 24 from SHA-1's 20, so they also cover key extension.
const Pair kPairs[] = {
    {"noauth", ORV_SNMP_AUTH_NONE, ORV_SNMP_PRIV_NONE},
    {"md5-none", ORV_SNMP_AUTH_MD5, ORV_SNMP_PRIV_NONE},
    {"sha-none", ORV_SNMP_AUTH_SHA, ORV_SNMP_PRIV_NONE},
    {"sha256-none", ORV_SNMP_AUTH_SHA256, ORV_SNMP_PRIV_NONE},
    {"md5-des", ORV_SNMP_AUTH_MD5, ORV_SNMP_PRIV_DES},
    {"sha-des", ORV_SNMP_AUTH_SHA, ORV_SNMP_PRIV_DES},
    {"md5-aes", ORV_SNMP_AUTH_MD5, ORV_SNMP_PRIV_AES128},
    {"sha-aes", ORV_SNMP_AUTH_SHA, ORV_SNMP_PRIV_AES128},
    {"sha256-aes", ORV_SNMP_AUTH_SHA256, ORV_SNMP_PRIV_AES128},
    {"sha384-aes192", ORV_SNMP_AUTH_SHA384, ORV_SNMP_PRIV_AES192},
    {"sha512-aes256", ORV_SNMP_AUTH_SHA512, ORV_SNMP_PRIV_AES256},
    {"md5-aes256", ORV_SNMP_AUTH_MD5, ORV_SNMP_PRIV_AES256},
    {"sha-aes192", ORV_SNMP_AUTH_SHA, ORV_SNMP_PRIV_AES192},
};

// The struct gets the passphrase pointers as they are, so authPass must outlive its use. Both
// passphrases are filled in even for rows without authentication or privacy, where the method
// fields say NONE.
ORV_SnmpUser User(const Pair& p, const char* authPass = kAuthPass) {
  return ORV_SnmpUser{p.user, p.auth, authPass, p.priv, kPrivPass};
}

// The caller must send exactly two lines, "first " plus the user name and then the marker, to get
// two texts after the two standard bindings. A failed ASSERT leaves only this helper, so the
// calling test goes on.
void ExpectLogged(const std::string& marker, const std::string& user) {
  orvtest::LoggedTrap trap;
  ASSERT_TRUE(orvtest::FindLoggedTrap(marker, &trap)) << user;
  EXPECT_EQ(trap.fields["v"], "3") << user;
  // For SNMPv3 this field holds the user name, where the v1 and v2c tests find the community.
  EXPECT_EQ(trap.fields["c"], user);
  ASSERT_EQ(trap.bindings.size(), 4u) << user;
  EXPECT_EQ(trap.bindings[0].rfind(".1.3.6.1.2.1.1.3.0 = Timeticks: (", 0), 0u) << trap.bindings[0];
  EXPECT_EQ(trap.bindings[1], std::string(".1.3.6.1.6.3.1.1.4.1.0 = OID: ") + kTrapOid);
  EXPECT_EQ(trap.bindings[2], orvtest::LoggedTextBinding(kTrapOid, "first " + user));
  EXPECT_EQ(trap.bindings[3], orvtest::LoggedTextBinding(kTrapOid, marker));
}

// The trap and the inform of a pair carry different markers, so one log entry cannot satisfy both
// checks. The sends use EXPECT, which lets the loop reach the remaining pairs after a failure.
TEST_F(SNMPv3Delivery, EveryPairAsTrapAndAsInform) {
  for (const Pair& p : kPairs) {
    ORV_SnmpUser user = User(p);
    std::string trapMarker = Marker(std::string("trap3-") + p.user);
    std::string text = std::string("first ") + p.user + "\n" + trapMarker;
    EXPECT_EQ(SendSNMPTrapV3("127.0.0.1", &user, ".1.3.6.1.4.1.5931", "141.0.9", text.c_str()), 0) << p.user;
    ExpectLogged(trapMarker, p.user);

    std::string informMarker = Marker(std::string("inform3-") + p.user);
    text = std::string("first ") + p.user + "\n" + informMarker;
    EXPECT_EQ(SendSNMPInformV3("127.0.0.1:162", &user, nullptr, "141.0.9", text.c_str(), 2, 2000), 0) << p.user;
    ExpectLogged(informMarker, p.user);
  }
}

TEST_F(SNMPv3Delivery, InformOverIPv6WithPort) {
  // Row 7 is sha-aes, and the first line of the text below has to name that same user for
  // ExpectLogged to pass.
  ORV_SnmpUser user = User(kPairs[7]);
  std::string marker = Marker("inform3-v6");
  // The brackets keep the colons of the IPv6 address apart from the one in front of the port.
  EXPECT_EQ(SendSNMPInformV3("[::1]:162", &user, nullptr, "141.0.9", ("first sha-aes\n" + marker).c_str(), 2, 2000),
            0);
  ExpectLogged(marker, "sha-aes");
}

// A trap gets no answer, so sending it with the wrong passphrase still returns 0 and only the log
// shows that it was dropped. An inform waits for an answer, and there the same mistake comes back
// as an error.
TEST_F(SNMPv3Delivery, WrongPassphraseIsDroppedAndRefused) {
  ORV_SnmpUser wrong = User(kPairs[7], "not-the-passphrase");
  std::string dropped = Marker("trap3-wrong");
  ASSERT_EQ(SendSNMPTrapV3("127.0.0.1", &wrong, nullptr, "141.0.9", dropped.c_str()), 0);
  // snmptrapd handles datagrams in order: once a later trap is logged, the first was dropped.
  ORV_SnmpUser right = User(kPairs[7]);
  std::string later = Marker("trap3-after-wrong");
  ASSERT_EQ(SendSNMPTrapV3("127.0.0.1", &right, nullptr, "141.0.9", ("first sha-aes\n" + later).c_str()), 0);
  ExpectLogged(later, "sha-aes");
  orvtest::LoggedTrap none;
  EXPECT_FALSE(orvtest::FindLoggedTrap(dropped, &none, 0));

  EXPECT_EQ(SendSNMPInformV3("127.0.0.1", &wrong, nullptr, "141.0.9", "refused", 1, 2000), ORV_SNMP_AUTH_FAILED);
  // A user the receiver does not know must give the same code as a wrong passphrase. With privacy
  // off the last passphrase may be null.
  ORV_SnmpUser stranger{"nobody-here", ORV_SNMP_AUTH_SHA, kAuthPass, ORV_SNMP_PRIV_NONE, nullptr};
  EXPECT_EQ(SendSNMPInformV3("127.0.0.1", &stranger, nullptr, "141.0.9", "refused", 1, 2000), ORV_SNMP_AUTH_FAILED);
}

// In the log an acknowledged v2c inform has the same version number and layout as a v2c trap. A
// rejected community brings no error answer, so the sender can only report a missing
// acknowledgement, unlike the SNMPv3 case with its own code.
TEST_F(SNMPv3Delivery, V2cInformAcknowledged) {
  std::string marker = Marker("inform2c");
  ASSERT_EQ(SendSNMPInform("127.0.0.1", "public", nullptr, "141.0.9", ("line one\r\n" + marker).c_str(), 2, 2000), 0);
  orvtest::LoggedTrap trap;
  ASSERT_TRUE(orvtest::FindLoggedTrap(marker, &trap));
  EXPECT_EQ(trap.fields["v"], "1");
  EXPECT_EQ(trap.fields["c"], "public");
  ASSERT_EQ(trap.bindings.size(), 4u);
  EXPECT_EQ(trap.bindings[2], orvtest::LoggedTextBinding(kTrapOid, "line one"));
  // A community snmptrapd does not accept gets no Response.
  EXPECT_EQ(SendSNMPInform("127.0.0.1", "wrong-community", nullptr, "141.0.9", "x", 1, 300),
            ORV_SNMP_NOT_ACKNOWLEDGED);
}

TEST_F(SNMPv3Delivery, ConcurrentInformsAllAcknowledged) {
  const int kThreads = 8, kEach = 5;
  std::atomic<int> failures{0};
  std::string marker = Marker("inform3-threads");
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Eight threads share rows 8 to 11, so threads 0 and 4 both send as sha256-aes and each user
      // is active in two threads at once.
      ORV_SnmpUser user = User(kPairs[8 + t % 4]);
      for (int i = 0; i < kEach; ++i) {
        std::string text = marker + " " + std::to_string(t) + "/" + std::to_string(i);
        if (SendSNMPInformV3("127.0.0.1", &user, nullptr, "141.0.9", text.c_str(), 3, 2000) != 0) ++failures;
      }
    });
  for (auto& th : threads) th.join();
  // The log is not searched here: an inform returns 0 only once it is acknowledged, so no failures
  // means that the 8 * 5 = 40 informs were received.
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace

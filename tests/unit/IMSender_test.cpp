// The IM sender's helpers: the call's deadline, the process-wide held-back accounts, the
// login fingerprint.
#include "source/notify/im/IMSender.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "orvnotify/orvnotify_im.h"
#include "source/notify/im/BlockedAccounts.hpp"
#include "source/notify/im/LoginFingerprint.hpp"
#include "support/IMPeek.hpp"

namespace {

using orvtest::FakeIMSender;

// Checks the sender's building blocks without any IM server: a fake sender exposes the deadline
// and the connect step, while the blocked accounts and the login fingerprint are called directly.
// The timing cases sleep for real and compare with margins, since a loaded machine may oversleep.
// Blocked accounts are process-wide state, so the test that uses them clears them before and
// after.
void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(IMSender, CountDownIsTheCallsDeadline) {
  FakeIMSender* sender = new FakeIMSender(IM_ICQ);
  EXPECT_EQ(sender->countDown(0), 0) << "no call started";
  EXPECT_EQ(sender->countDown(30000), 30000);
  SleepMs(120);
  // An argument of 0 only reads the time left: after 120 ms at most 29880 of the 30000 remain, and
  // the lower bound allows nearly five seconds of delay.
  const int left = sender->countDown(0);
  EXPECT_LE(left, 30000 - 120);
  EXPECT_GT(left, 30000 - 5000);
  EXPECT_LE(sender->countDown(0), left) << "it only shrinks";
  // A positive argument replaces the running deadline even when time is left, as the spent reading
  // 80 ms later shows.
  EXPECT_EQ(sender->countDown(50), 50);
  SleepMs(80);
  EXPECT_EQ(sender->countDown(0), 0) << "a spent deadline leaves nothing";
  EXPECT_TRUE(sender->callDeadline().Expired());
  EXPECT_EQ(sender->countDown(5000), 5000) << "a new call starts afresh";
  EXPECT_FALSE(sender->callDeadline().Expired());
  sender->dropRef();
}

TEST(IMSender, BlockedAccountsAreHeldPerNetworkUntilTheirHoldEnds) {
  im::ClearBlockedAccounts();
  im::BlockAccount(IM_ICQ, "12345");
  EXPECT_LE(im::BlockedForMs(IM_ICQ, "12345"), im::kBlockMs) << "half an hour by default";
  EXPECT_GT(im::BlockedForMs(IM_ICQ, "12345"), im::kBlockMs - 5000);
  im::BlockAccount(IM_ICQ, "short", 150);
  // The waits add up from row to row, so the order matters: the 250 ms pause outlasts the 150 ms
  // hold of "short" but not the default hold of "12345", which the last row checks again.
  struct Step {
    int waitMs;
    int kind;
    const char* account;
    bool blocked;
  } steps[] = {
      {0, IM_ICQ, "12345", true},
      {0, IM_AIM, "12345", false},  // another network
      {0, IM_ICQ, "1234", false},   // another account
      {0, IM_ICQ, "short", true},
      {250, IM_ICQ, "short", false},  // its hold has ended: free, and the entry is gone
      {0, IM_ICQ, "12345", true},
  };
  for (const Step& s : steps) {
    SleepMs(s.waitMs);
    EXPECT_EQ(im::IsAccountBlocked(s.kind, s.account), s.blocked) << s.account << " +" << s.waitMs;
  }
  EXPECT_EQ(im::BlockedForMs(IM_ICQ, "short"), 0);
  im::ClearBlockedAccounts();
}

TEST(IMSender, FingerprintsKeepNoPassword) {
  using im::LoginFingerprint;
  LoginFingerprint a = LoginFingerprint::Of("alice", "secret");
  EXPECT_FALSE(a.IsEmpty());
  EXPECT_TRUE(a.Matches(LoginFingerprint::Of("alice", "secret")));
  EXPECT_FALSE(a.Matches(LoginFingerprint::Of("alice", "secreT")));
  // Both pairs join to the same text, so the boundary between account and password must count. The
  // next line does the same with a separator: "a:b" with "c" and "a" with "b:c" both read "a:b:c".
  EXPECT_FALSE(a.Matches(LoginFingerprint::Of("alicesecret", "")));
  EXPECT_FALSE(LoginFingerprint::Of("a:b", "c").Matches(LoginFingerprint::Of("a", "b:c")));
  // An empty fingerprint matches nothing, not even another empty one, so an unset login never
  // passes for a known one.
  EXPECT_FALSE(LoginFingerprint().Matches(LoginFingerprint()));
  const auto* bytes = reinterpret_cast<const char*>(&a);
  EXPECT_EQ(std::string(bytes, sizeof a).find("secret"), std::string::npos);
  a.Clear();
  EXPECT_TRUE(a.IsEmpty());
}

TEST(IMSender, ASocketThatCannotConnectGivesTheSocketCode) {
  FakeIMSender* sender = new FakeIMSender(IM_ICQ);
  EXPECT_FALSE(sender->connectTo("127.0.0.1", 1, 2000));
  EXPECT_EQ(sender->getResult(), ORV_IM_CREATE_FAILED) << "no socket made yet";
  ASSERT_TRUE(sender->_initSocket(net::ProxySettings(), 2000));
  EXPECT_FALSE(sender->connectTo("127.0.0.1", 1, 2000));
  // A socket error is reported as an offset below the IM family's base, within 100 of it, unlike
  // the fixed code for a socket that was never made.
  EXPECT_LT(sender->getResult(), ORVNOTIFY_FAMILY_IM);
  EXPECT_GT(sender->getResult(), ORVNOTIFY_FAMILY_IM - 100);
  sender->dropRef();
}

}  // namespace

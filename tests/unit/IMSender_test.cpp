// The IM sender's helpers: the monotonic time budget, the process-wide held-back
// accounts, the login fingerprint.
#include "source/notify/im/IMSender.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "orvnotify/orvnotify_im.h"
#include "source/notify/im/BlockedAccounts.hpp"
#include "source/notify/im/IMClock.hpp"
#include "source/notify/im/LoginFingerprint.hpp"
#include "support/IMPeek.hpp"

namespace {

using orvtest::FakeIMSender;
using orvtest::ManualClock;

struct ClockScope {
  ClockScope() { ManualClock::Install(); }
  ~ClockScope() { ManualClock::Uninstall(); }
};

TEST(IMSender, CountDownFollowsTheMonotonicClock) {
  ClockScope clock;
  FakeIMSender* sender = new FakeIMSender(IM_ICQ);
  EXPECT_EQ(sender->countDown(30000), 30000);
  ManualClock::now += 1200;
  EXPECT_EQ(sender->countDown(0), 28800);
  ManualClock::now += 29000;
  EXPECT_EQ(sender->countDown(0), -200) << "a spent budget goes negative";
  EXPECT_EQ(sender->countDown(5000), 5000) << "a new budget starts afresh";
  sender->dropRef();
}

TEST(IMSender, BlockedAccountsLastHalfAnHourPerNetwork) {
  ClockScope clock;
  im::ClearBlockedAccounts();
  im::BlockAccount(IM_ICQ, "12345");
  struct Step {
    int64_t advanceMs;
    int kind;
    const char* account;
    bool blocked;
  } steps[] = {
      {0, IM_ICQ, "12345", true},
      {0, IM_AIM, "12345", false},  // another network
      {0, IM_ICQ, "1234", false},   // another account
      {im::kBlockMs - 1, IM_ICQ, "12345", true},
      {1, IM_ICQ, "12345", false},  // 1800 s later: free, and the entry is gone
      {-im::kBlockMs, IM_ICQ, "12345", false},
  };
  for (const Step& s : steps) {
    ManualClock::now += s.advanceMs;
    EXPECT_EQ(im::IsAccountBlocked(s.kind, s.account), s.blocked) << s.account << " +" << s.advanceMs;
  }
  im::ClearBlockedAccounts();
}

TEST(IMSender, FingerprintsKeepNoPassword) {
  using im::LoginFingerprint;
  LoginFingerprint a = LoginFingerprint::Of("alice", "secret");
  EXPECT_FALSE(a.IsEmpty());
  EXPECT_TRUE(a.Matches(LoginFingerprint::Of("alice", "secret")));
  EXPECT_FALSE(a.Matches(LoginFingerprint::Of("alice", "secreT")));
  EXPECT_FALSE(a.Matches(LoginFingerprint::Of("alicesecret", "")));
  EXPECT_FALSE(LoginFingerprint::Of("a:b", "c").Matches(LoginFingerprint::Of("a", "b:c")));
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
  EXPECT_LT(sender->getResult(), ORVNOTIFY_FAMILY_IM);
  EXPECT_GT(sender->getResult(), ORVNOTIFY_FAMILY_IM - 100);
  sender->dropRef();
}

}  // namespace

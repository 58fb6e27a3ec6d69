// The IM channel: the factory's checks, the settings, the destination list, the
// conversation rules of SendIM and the shared ownership of pooled senders, on a
// scripted sender without a network.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "frame/SenderPool.hpp"
#include "orvnotify/orvnotify.hpp"
#include "source/notify/im/IMSenderPool.hpp"
#include "support/IMPeek.hpp"

namespace {

using orvtest::FakeIMSender;
using orvtest::IMPeek;

class IMChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    SetIMSenderMakerForTest(&FakeIMSender::Make);
  }
  void TearDown() override {
    ResetAll();
    SetIMSenderMakerForTest(nullptr);
    EXPECT_EQ(FakeIMSender::s_live.load(), 0) << "a sender outlived every reference";
  }
  static void ResetAll() {
    for (IM_TYPE t : {IM_MSN, IM_ICQ, IM_AIM}) CORVNotify::ResetChannelIM(t);
  }
  static FakeIMSender* SenderOf(CIMChannel* channel) {
    return static_cast<FakeIMSender*>(IMPeek::Impl(channel)->sender());
  }
};

const std::string k64(64, 'a');
const std::string k65(65, 'a');

TEST_F(IMChannelTest, FactoryChecksInOrder) {
  struct Case {
    const char* what;
    int type;
    const char* user;
    const char* password;
    const char* destinations;
    int expect;  // 0: a channel
  } cases[] = {
      {"no account", IM_ICQ, nullptr, "pw", "bob", ORV_IM_BAD_ACCOUNT},
      {"empty account", IM_ICQ, "", "pw", "bob", ORV_IM_BAD_ACCOUNT},
      {"65-byte account", IM_ICQ, k65.c_str(), "pw", "bob", ORV_IM_BAD_ACCOUNT},
      {"64-byte account", IM_ICQ, k64.c_str(), "pw", "bob", 0},
      {"control inside the account", IM_ICQ, "al\x01ice", "pw", "bob", ORV_IM_BAD_ACCOUNT},
      {"LF inside the account", IM_ICQ, "al\nice", "pw", "bob", ORV_IM_BAD_ACCOUNT},
      {"spaces around the account", IM_ICQ, " alice\r\n", "pw", "bob", 0},
      {"65-byte password", IM_ICQ, "alice", k65.c_str(), "bob", ORV_IM_BAD_ACCOUNT},
      {"CR in the password", IM_ICQ, "alice", "pw\rUSR", "bob", ORV_IM_BAD_ACCOUNT},
      {"LF in the password", IM_ICQ, "alice", "pw\n", "bob", ORV_IM_BAD_ACCOUNT},
      {"null password", IM_ICQ, "alice", nullptr, "bob", 0},
      {"no destination", IM_ICQ, "alice", "pw", nullptr, ORV_IM_BAD_DESTINATION},
      {"empty destination", IM_ICQ, "alice", "pw", "", ORV_IM_BAD_DESTINATION},
      {"separators only", IM_ICQ, "alice", "pw", " ;; ", ORV_IM_BAD_DESTINATION},
      {"65-byte destination", IM_ICQ, "alice", "pw", k65.c_str(), ORV_IM_BAD_DESTINATION},
      {"control inside a destination", IM_ICQ, "alice", "pw", "bob;ca\x7Frol", ORV_IM_BAD_DESTINATION},
      {"type 3 after the texts", 3, "alice", "pw", "bob", ORV_IM_NOT_SUPPORTED},
      {"texts before the type", 3, "", "pw", "bob", ORV_IM_BAD_ACCOUNT},
      {"AIM", IM_AIM, "alice", "pw", "bob", 0},
      {"MSN", IM_MSN, "alice", "pw", "bob", 0},
  };
  for (const Case& c : cases) {
    CIMChannel* channel = CORVNotify::EstabChannelIM(static_cast<IM_TYPE>(c.type), c.user, c.password,
                                                     c.destinations, nullptr, 0);
    if (c.expect == 0) {
      ASSERT_NE(channel, nullptr) << c.what;
      channel->Release();
    } else {
      EXPECT_EQ(channel, nullptr) << c.what;
      EXPECT_EQ(CORVNotify::GetError(), c.expect) << c.what;
    }
  }
}

TEST_F(IMChannelTest, TheRealKindsMakeTheirSenders) {
  SetIMSenderMakerForTest(nullptr);
  for (IM_TYPE type : {IM_MSN}) {
    CIMChannel* channel = CORVNotify::EstabChannelIM(type, "alice", "pw", "bob", nullptr, 0);
    ASSERT_NE(channel, nullptr) << type;
    channel->Release();
    EXPECT_EQ(CORVNotify::ResetChannelIM(type), 0);
  }
}

TEST_F(IMChannelTest, ResetRefusesOtherTypes) {
  EXPECT_EQ(CORVNotify::ResetChannelIM(static_cast<IM_TYPE>(3)), ORV_IM_NOT_SUPPORTED);
  EXPECT_EQ(CORVNotify::GetError(), ORV_IM_NOT_SUPPORTED);
  EXPECT_EQ(CORVNotify::ResetChannelIM(IM_AIM), 0);
}

TEST_F(IMChannelTest, SettingsAndDefaults) {
  CIMChannel* channel = CORVNotify::EstabChannelIM(IM_AIM, " Alice\t", "Pw", " Bob;CAROL; ;", nullptr, 0);
  ASSERT_NE(channel, nullptr);
  CIMChannelImpl* impl = IMPeek::Impl(channel);
  EXPECT_EQ(impl->user(), "alice");
  EXPECT_EQ(impl->password(), "Pw");
  EXPECT_EQ(impl->destinations(), "bob;carol");
  EXPECT_EQ(impl->host(), "login.icq.com");
  EXPECT_EQ(impl->port(), 5190);
  channel->SetServer(IM_MSN, "host", 0);
  EXPECT_EQ(impl->host(), "host");
  EXPECT_EQ(impl->port(), 1863);
  channel->SetServer(IM_ICQ, "h2", 7000);
  EXPECT_EQ(impl->port(), 7000);
  for (int seconds : {0, -5}) {
    channel->SetTimeout(seconds);
    EXPECT_EQ(impl->timeoutSeconds(), 30);
  }
  channel->SetTimeout(7);
  EXPECT_EQ(impl->timeoutSeconds(), 7);
  EXPECT_EQ(impl->timeoutMs(), 7000);
  channel->SetTimeout(INT_MAX);
  EXPECT_EQ(impl->timeoutMs(), INT_MAX) << "no overflow";
  channel->SetProxy(PROXY_SOCKS5, "proxy", 1080, nullptr, nullptr);
  EXPECT_EQ(impl->proxyUser(), "");
  EXPECT_EQ(impl->proxyPassword(), "");

  // host[:port] from the environment when the caller names no server.
  struct Env {
    const char* value;
    const char* host;
    int port;
  } envs[] = {{"127.0.0.1:6000", "127.0.0.1", 6000}, {"oscar.test", "oscar.test", 5190},
              {"[::1]:6001", "::1", 6001},          {"::1", "::1", 5190},
              {"bad:port", "login.icq.com", 5190},  {"h:70000", "login.icq.com", 5190}};
  for (const Env& e : envs) {
    setenv("ORVNOTIFY_OSCAR_SERVER", e.value, 1);
    channel->SetServer(IM_ICQ, nullptr, 0);
    EXPECT_EQ(impl->host(), e.host) << e.value;
    EXPECT_EQ(impl->port(), e.port) << e.value;
  }
  unsetenv("ORVNOTIFY_OSCAR_SERVER");
  channel->Release();
}

TEST_F(IMChannelTest, DestinationsAreSplitWithEmptyOnesSkipped) {
  struct Case {
    const char* list;
    std::vector<std::string> names;
  } cases[] = {
      {"a;b;", {"a", "b"}},
      {"a;;b", {"a", "b"}},
      {"A; B", {"a", " b"}},  // a space after a separator stays part of the name
      {";;a;;;b;;", {"a", "b"}},
      {"one", {"one"}},
  };
  for (const Case& c : cases) {
    CIMChannel* channel = CORVNotify::EstabChannelIM(IM_ICQ, "alice", "pw", c.list, nullptr, 0);
    ASSERT_NE(channel, nullptr) << c.list;
    EXPECT_NE(channel->SendIM("hi", 0, MUL_US_ASCII, nullptr), 0) << c.list;
    std::vector<std::string> sent;
    for (const auto& m : SenderOf(channel)->messages) sent.push_back(m.destination);
    EXPECT_EQ(sent, c.names) << c.list;
    channel->Release();
  }
}

TEST_F(IMChannelTest, SendIMRules) {
  CIMChannel* channel = CORVNotify::EstabChannelIM(IM_ICQ, "alice", "pw", "bob", nullptr, 0);
  ASSERT_NE(channel, nullptr);
  FakeIMSender* sender = SenderOf(channel);
  EXPECT_EQ(channel->SendIM(nullptr, 0, MUL_US_ASCII, nullptr), 1);
  EXPECT_EQ(channel->RecvResponse(), 0);
  EXPECT_EQ(sender->logins, 0);

  const char text[] = "hello";
  EXPECT_NE(channel->SendIM(text, 100, static_cast<MUL_TYPE>(7), nullptr), 0);
  ASSERT_EQ(sender->messages.size(), 1u);
  EXPECT_EQ(sender->messages[0].text, "hello") << "a length past the terminator is cut there";
  EXPECT_EQ(sender->messages[0].mulType, MUL_US_ASCII) << "MUL_TYPE 7 is 0";
  EXPECT_NE(channel->SendIM(text, 3, MUL_BIG5, nullptr), 0);
  EXPECT_EQ(sender->messages[1].text, "hel");
  EXPECT_EQ(sender->messages[1].mulType, MUL_BIG5);
  EXPECT_EQ(sender->logins, 1) << "the second SendIM reuses the login";

  // The same account with another password logs in anew on the same pooled sender.
  CIMChannel* other = CORVNotify::EstabChannelIM(IM_ICQ, "alice", "pw2", "bob", nullptr, 0);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(SenderOf(other), sender);
  EXPECT_NE(other->SendIM("x", 0, MUL_US_ASCII, nullptr), 0);
  EXPECT_EQ(sender->logins, 2);
  EXPECT_EQ(sender->logouts, 1);

  // A refused login: nothing delivered, the code in the response.
  CIMChannel* wrong = CORVNotify::EstabChannelIM(IM_ICQ, "alice", "wrong", "bob", nullptr, 0);
  ASSERT_NE(wrong, nullptr);
  EXPECT_EQ(wrong->SendIM("x", 0, MUL_US_ASCII, nullptr), 0);
  EXPECT_EQ(wrong->RecvResponse(), ORV_IM_REFUSED);
  wrong->Release();
  other->Release();
  channel->Release();
}

TEST_F(IMChannelTest, ALaterFailureIsReported) {
  CIMChannel* channel = CORVNotify::EstabChannelIM(IM_ICQ, "alice", "pw", "bob;fail;carol", nullptr, 0);
  ASSERT_NE(channel, nullptr);
  EXPECT_NE(channel->SendIM("hi", 0, MUL_US_ASCII, nullptr), 0) << "at least one delivered";
  EXPECT_EQ(channel->RecvResponse(), ORV_IM_NOT_REACHED);
  EXPECT_EQ(SenderOf(channel)->messages.size(), 1u) << "the loop stops at the failure";
  channel->Release();

  // The C exports give the failure, not 0.
  for (auto send : {+[] {
                      return SendInstantMessage(IM_ICQ, "alice", "pw", "bob;fail", "hi", PROXY_NONE, nullptr, 0,
                                                nullptr, nullptr, MUL_US_ASCII, 0, 5);
                    },
                    +[] {
                      return SendInstantMessageEx(IM_AIM, "alice", "pw", "bob;fail", "hi", PROXY_NONE, nullptr, 0,
                                                  nullptr, nullptr, MUL_US_ASCII, 0, 5, "127.0.0.1", 1);
                    }}) {
    EXPECT_EQ(send(), ORV_IM_NOT_REACHED);
    EXPECT_EQ(PoolGet(kSlotICQ), nullptr);
    EXPECT_EQ(PoolGet(kSlotAIM), nullptr);
  }
  EXPECT_EQ(SendInstantMessage(IM_ICQ, "alice", "pw", "bob;carol", "hi", PROXY_NONE, nullptr, 0, nullptr, nullptr,
                               MUL_US_ASCII, 0, 5),
            0);
}

TEST_F(IMChannelTest, SharedSendersOutliveEachRelease) {
  int madeBefore = FakeIMSender::s_made.load();
  CIMChannel* first = CORVNotify::EstabChannelIM(IM_ICQ, "alice", "pw", "bob", nullptr, 0);
  CIMChannel* second = CORVNotify::EstabChannelIM(IM_ICQ, "alice", "pw", "bob", nullptr, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  FakeIMSender* shared = SenderOf(first);
  ASSERT_EQ(SenderOf(second), shared);
  EXPECT_NE(first->SendIM("one", 0, MUL_US_ASCII, nullptr), 0);

  // Releasing the first empties the slot, yet the second still sends on the sender.
  first->Release();
  EXPECT_EQ(PoolGet(kSlotICQ), nullptr);
  EXPECT_EQ(FakeIMSender::s_live.load(), 1);
  EXPECT_NE(second->SendIM("two", 0, MUL_US_ASCII, nullptr), 0);
  EXPECT_EQ(shared->logins, 1);

  // A new channel gets a new sender; the old one goes with its last channel.
  CIMChannel* third = CORVNotify::EstabChannelIM(IM_ICQ, "alice", "pw", "bob", nullptr, 0);
  ASSERT_NE(third, nullptr);
  EXPECT_NE(SenderOf(third), shared);
  EXPECT_EQ(FakeIMSender::s_made.load(), madeBefore + 2);
  second->Release();
  EXPECT_EQ(FakeIMSender::s_live.load(), 1);

  // Reset drops the pool's reference only: the channel keeps its sender.
  EXPECT_EQ(CORVNotify::ResetChannelIM(IM_ICQ), 0);
  EXPECT_EQ(FakeIMSender::s_live.load(), 1);
  EXPECT_NE(third->SendIM("three", 0, MUL_US_ASCII, nullptr), 0);
  third->Release();
  EXPECT_EQ(FakeIMSender::s_live.load(), 0);
}

TEST_F(IMChannelTest, AHandleWithoutImplementationIsNeutral) {
  auto* empty = new IMPeek;
  empty->SetTimeout(5);
  empty->SetServer(IM_ICQ, "h", 1);
  empty->SetProxy(PROXY_SOCKS4, "h", 1, nullptr, nullptr);
  EXPECT_EQ(empty->SendIM("x", 0, MUL_US_ASCII, nullptr), 0);
  EXPECT_EQ(empty->SendMessage("x", 0), 0);
  EXPECT_EQ(empty->RecvResponse(), ORV_IM_NO_SENDER);
  empty->Release();
}

}  // namespace

// The e-mail channel against exim: the pooled sender shared by racing factories, each
// AUTH mechanism, and many threads sending through their own handles at once.
// peers: exim
// labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "frame/SenderPool.hpp"
#include "orvnotify/CORVNotify.hpp"
#include "orvnotify/orvnotify.h"
#include "support/ChannelPeek.hpp"
#include "support/MailCheck.hpp"
#include "support/TestEnv.hpp"

namespace {

using orvtest::ChannelPeek;
using orvtest::FindDelivered;

// Sends mail through channel handles to a local exim, then judges each send from both ends: by the
// codes the calls return and by the mail and log line exim leaves behind. Channel builds a handle
// for the peer's port, the test sets a login where it needs one, sends and releases, and
// FindDelivered looks the result up by a unique token placed in the recipient address. The handles
// draw on one pooled sender that lives as long as the process, so the race test must come before
// any other test that creates a channel.
unsigned short EximPort() { return static_cast<unsigned short>(std::stoi(orvtest::PeerValue("exim", "port"))); }

// The caller owns the handle and must Release it. Of the two charsets it is the last, mail, that
// ends up on the message part: "us-ascii" with "iso-8859-1" is expected to arrive labelled
// iso-8859-1.
CSMTPChannel* Channel(const std::string& to, const char* text = "utf-8", const char* mail = "utf-8") {
  return CORVNotify::EstabChannelSMTP("Ops Desk <ops@orv.test>", 0, to.c_str(), 0, "127.0.0.1", EximPort(), text, mail);
}

// Runs first in this process, while the pool slot is still empty.
TEST(SMTPChannelExim, TwoThreadsCreatingAtOnceGetTheSameSender) {
  // Guards the precondition: with a sender already in the slot, both threads would just pick it up
  // and the test would pass without any race.
  ASSERT_EQ(PoolGet(kSlotSMTP), nullptr);
  std::atomic<int> ready{0};
  CSMTPChannel* made[2] = {nullptr, nullptr};
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i)
    threads.emplace_back([&, i] {
      // A spin barrier: each thread reports in and waits for the other, so both reach the creation
      // as close together as possible.
      ++ready;
      while (ready.load() < 2) {
      }
      made[i] = Channel("race@orv.test");
    });
  for (auto& t : threads) t.join();
  ASSERT_TRUE(made[0] && made[1]);
  // Checked first, because two null senders would also compare equal below.
  EXPECT_NE(ChannelPeek::Impl(made[0])->m_sender, nullptr);
  EXPECT_EQ(ChannelPeek::Impl(made[0])->m_sender, ChannelPeek::Impl(made[1])->m_sender);
  EXPECT_EQ(ChannelPeek::Impl(made[0])->m_sender, PoolGet(kSlotSMTP));
  made[0]->Release();
  made[1]->Release();
}

struct Mechanism {
  ORV_AuthMethod method;
  // Serves as test name suffix, as part of the token and, for the rows that log in, as the
  // authenticator name expected in exim's log.
  const char* name;
};

class ChannelMechanism : public ::testing::TestWithParam<Mechanism> {};

TEST_P(ChannelMechanism, DeliversSubjectTextAndAttachment) {
  orvtest::TempDir dir;
  std::string bytes;
  // 7919 is odd, so any 256 consecutive bytes hold every value once, NUL, CR and LF included (i =
  // 1 gives 0xEF). An attachment handled as text or as a C string would change the hash.
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>((i * 7919) & 0xFF);
  orvtest::WriteFile(dir.File("report.bin"), bytes);
  const std::string token = orvtest::UniqueToken(std::string("ch") + GetParam().name);
  // Both recipients contain the token, so one search finds two deliveries. One has a display name
  // and one is a bare address, and the To header must keep both forms.
  CSMTPChannel* c = Channel("Team <" + token + "@orv.test>, other" + token + "@orv.test");
  ASSERT_NE(c, nullptr);
  c->SetAuth(GetParam().method, "orvuser", "orvsecret");
  c->SetTimeout(10);
  const std::string subject = "Alarm \xE2\x9A\xA0 " + token;
  // The second line starts with a dot, which SMTP treats specially when sent raw. It must come
  // back unchanged, as must the non-ASCII letter.
  const std::string text = "Disk full on h\xC3\xB4te\r\n.second line";
  int rc = c->SendMail(subject.c_str(), static_cast<unsigned>(subject.size()), text.c_str(),
                       static_cast<unsigned>(text.size()), dir.File("report.bin").c_str());
  EXPECT_EQ(rc, 0) << ORVNotifyResultText(rc);
  EXPECT_EQ(c->RecvResponse(), 0);
  c->Release();

  orvtest::DeliveredMail mail = FindDelivered(token, 2);
  ASSERT_EQ(mail.count, 2);
  EXPECT_EQ(mail.Get("defects"), "0");
  EXPECT_EQ(mail.Get("header.Subject"), subject);
  EXPECT_EQ(mail.Get("header.From"), "Ops Desk <ops@orv.test>");
  EXPECT_EQ(mail.Get("header.To"), "Team <" + token + "@orv.test>, other" + token + "@orv.test");
  EXPECT_EQ(mail.Get("part.0.charset"), "utf-8");
  EXPECT_EQ(mail.Get("part.0.encoding"), "base64");
  EXPECT_EQ(mail.Get("part.0.text"), text);
  EXPECT_EQ(mail.Get("part.1.filename"), "report.bin");
  EXPECT_EQ(mail.Get("part.1.sha256"), orvtest::Sha256Hex(bytes));
  // The login made before HELO still counts for the message.
  if (GetParam().method != AUTH_NONE) {
    std::string entry = orvtest::ArrivalLogLine(token);
    EXPECT_NE(entry.find(std::string("A=") + GetParam().name + ":orvuser"), std::string::npos) << entry;
  }
}

INSTANTIATE_TEST_SUITE_P(All, ChannelMechanism,
                         ::testing::Values(Mechanism{AUTH_NONE, "none"}, Mechanism{AUTH_LOGIN, "login"},
                                           Mechanism{AUTH_PLAIN, "plain"}, Mechanism{AUTH_CRAM_MD5, "cram"}),
                         [](const ::testing::TestParamInfo<Mechanism>& info) { return std::string(info.param.name); });

TEST(SMTPChannelExim, SendMessageUsesTheDefaultSubjectAndSevenBitText) {
  const std::string token = orvtest::UniqueToken("default");
  // Pure ASCII text needs no transfer encoding, hence 7bit below, where the UTF-8 test gets
  // base64.
  CSMTPChannel* c = Channel(token + "@orv.test", "us-ascii", "iso-8859-1");
  const std::string text = "plain ascii " + token;
  EXPECT_EQ(c->SendMessage(text.c_str(), static_cast<unsigned>(text.size())), 0);
  c->Release();
  orvtest::DeliveredMail mail = FindDelivered(token);
  EXPECT_EQ(mail.Get("header.Subject"), "Halvern Email Notification");
  EXPECT_EQ(mail.Get("part.0.charset"), "iso-8859-1");
  EXPECT_EQ(mail.Get("part.0.encoding"), "7bit");
  EXPECT_EQ(mail.Get("part.0.text"), "\n" + text);  // the body starts with an empty line
}

// A refused login is the send's failure, as on the mail object: nothing goes out
// unauthenticated, although this server would take it.
TEST(SMTPChannelExim, WrongPasswordIsRefusedAndNothingGoesOut) {
  const std::string token = orvtest::UniqueToken("badpw");
  CSMTPChannel* c = Channel(token + "@orv.test");
  c->SetAuth(AUTH_LOGIN, "orvuser", "wrong");
  EXPECT_EQ(c->SendMessage("x", 1), ORV_MAIL_REFUSED);
  EXPECT_EQ(c->RecvResponse(), ORV_MAIL_REFUSED);
  c->Release();
  EXPECT_EQ(FindDelivered(token, 0).count, 0);
}

TEST(SMTPChannelExim, ManyThreadsSendingThroughTheirOwnHandlesAllDeliver) {
  // 8 threads with 3 messages each make the 24 deliveries expected at the end, all to one address.
  constexpr int kThreads = 8, kEach = 3;
  const std::string token = orvtest::UniqueToken("many");
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      CSMTPChannel* c = Channel(token + "@orv.test");
      if (c == nullptr) {
        // Failures are only counted here and judged after the join, since a fatal assertion would
        // leave just this lambda and not the test.
        ++failures;
        return;
      }
      // Odd threads use CRAM-MD5 and even ones PLAIN, so a login setting that leaked between
      // handles would be mixed up under load.
      c->SetAuth(t % 2 ? AUTH_CRAM_MD5 : AUTH_PLAIN, "orvuser", "orvsecret");
      for (int i = 0; i < kEach; ++i) {
        std::string text = "thread " + std::to_string(t) + " message " + std::to_string(i);
        if (c->SendMessage(text.c_str(), static_cast<unsigned>(text.size())) != 0 || c->RecvResponse() != 0) ++failures;
      }
      c->Release();
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(FindDelivered(token, kThreads * kEach).count, kThreads * kEach);
}

}  // namespace

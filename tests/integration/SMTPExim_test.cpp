// The mail object and the C e-mail exports against exim: every AUTH mechanism and a
// wrong password, and the delivered MIME message as python's email package reads it.
// peers: exim
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "orvnotify/CSMTPMail.hpp"
#include "orvnotify/orvnotify.h"
#include "support/MailCheck.hpp"
#include "support/TestEnv.hpp"
#include "support/TraceCapture.hpp"

namespace {

using orvtest::FindDelivered;
using orvtest::PeerValue;

// The port arrives as text; std::stoi throws if it holds no number, so a missing value fails the
// test instead of turning into port 0.
unsigned short EximPort() { return static_cast<unsigned short>(std::stoi(PeerValue("exim", "port"))); }

// The fixed seed gives the same bytes on every run, so a failure can be repeated. Each byte is the
// low 8 bits of one generator output, so NUL, CR, LF and values above 0x7F can all occur.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
  return bytes;
}

// Pairs the constant given to the sender with the name looked for in the log. The name also
// becomes the test's suffix, so it must be unique and made of letters, digits or underscores.
struct Mechanism {
  ORV_AuthMethod method;
  const char* eximName;  // authenticator name in exim's log ("" = none)
};

class EximMechanism : public ::testing::TestWithParam<Mechanism> {};

TEST_P(EximMechanism, DeliversAComposedMessageWithAttachments) {
  orvtest::TempDir dir;
  // 102407 bytes is 3 * 34135 + 2, so a base64 encoding of it ends in an incomplete group and
  // needs padding.
  const std::string binary = RandomBytes(100 * 1024 + 7, 42);
  const std::string notes = "plain notes\r\n.leading dot line\r\n";
  orvtest::WriteFile(dir.File("data.bin"), binary);
  orvtest::WriteFile(dir.File("notes.txt"), notes);
  const std::string token = orvtest::UniqueToken("mech");
  // The literal is split after \x9F because a hex escape takes every hex digit that follows, and
  // the "e" would become part of it.
  const std::string subject = "Gr\xC3\xBC\xC3\x9F" "e " + token + " \xE2\x82\xAC";
  const std::string message = "Hello \xC3\xA9t\xC3\xA9\r\n.a line with a dot\r\nbye\r\n";
  const std::string attachments = dir.File("data.bin") + " | " + dir.File("notes.txt");
  // Prefilled so that the check after the call shows a successful send leaves the caller's buffer
  // alone.
  char error[128] = "untouched";
  int rc = SendEMailEx("127.0.0.1", EximPort(), "orvuser", "orvsecret", GetParam().method, subject.c_str(),
                       "\"Ren\xC3\xA9 Sender\" <sender@orv.test>", ("\"J\xC3\xBCrgen\" <" + token + "@orv.test>").c_str(),
                       message.c_str(), attachments.c_str(), "utf-8", error, sizeof error);
  ASSERT_EQ(rc, 0) << ORVNotifyResultText(rc);
  EXPECT_STREQ(error, "untouched");

  orvtest::DeliveredMail mail = FindDelivered(token);
  ASSERT_EQ(mail.count, 1);
  EXPECT_EQ(mail.Get("defects"), "0");
  EXPECT_EQ(mail.Get("header.Subject"), subject);
  EXPECT_EQ(mail.Get("header.From"), "Ren\xC3\xA9 Sender <sender@orv.test>");
  EXPECT_EQ(mail.Get("header.To"), "J\xC3\xBCrgen <" + token + "@orv.test>");
  EXPECT_EQ(mail.Get("header.X-Mailer").compare(0, 17, "Halvern OrvNotify"), 0);
  EXPECT_EQ(mail.Get("part.0.type"), "text/plain");
  EXPECT_EQ(mail.Get("part.0.charset"), "utf-8");
  EXPECT_EQ(mail.Get("part.0.encoding"), "base64");
  // The CRLFs come back unchanged because base64 carries them as data; text sent as 7bit comes
  // back with bare \n, as SevenBitTextIsSentAsItIs expects.
  EXPECT_EQ(mail.Get("part.0.text"), message);
  EXPECT_EQ(mail.Get("part.1.filename"), "data.bin");
  EXPECT_EQ(mail.Get("part.1.sha256"), orvtest::Sha256Hex(binary));
  EXPECT_EQ(mail.Get("part.2.filename"), "notes.txt");
  EXPECT_EQ(mail.Get("part.2.sha256"), orvtest::Sha256Hex(notes));

  // exim's log names the authenticator that accepted the login.
  std::string entry = orvtest::ArrivalLogLine(token);
  // With AUTH_NONE there is no login to look for. Otherwise the entry must hold, for example,
  // "A=cram:orvuser", which proves that the requested mechanism was used and not another one the
  // server also accepts.
  if (*GetParam().eximName != '\0') {
    EXPECT_NE(entry.find(std::string("A=") + GetParam().eximName + ":orvuser"), std::string::npos) << entry;
  }
}

TEST_P(EximMechanism, WrongPasswordIsRefused) {
  if (GetParam().method == AUTH_NONE) GTEST_SKIP() << "no login to refuse";
  const std::string token = orvtest::UniqueToken("wrong");
  char error[64] = "";
  int rc = SendEMailEx("127.0.0.1", EximPort(), "orvuser", "not-the-password", GetParam().method, token.c_str(),
                       "sender@orv.test", (token + "@orv.test").c_str(), "text", nullptr, "us-ascii", error, sizeof error);
  EXPECT_EQ(rc, -4000032);
  // The text starts with the separator because the refused recipients would stand in front of it,
  // as "<refused...>; server said: 550 no such user" does in the partial delivery test.
  EXPECT_STREQ(error, "; server said: 535 Incorrect authentication data");  // no recipient refused
  EXPECT_EQ(orvtest::FindDelivered(token, 0).count, 0);
}

// Both TEST_P bodies run once per value, for example
// All/EximMechanism.WrongPasswordIsRefused/cram.
INSTANTIATE_TEST_SUITE_P(All, EximMechanism,
                         ::testing::Values(Mechanism{AUTH_NONE, ""}, Mechanism{AUTH_LOGIN, "login"},
                                           Mechanism{AUTH_PLAIN, "plain"}, Mechanism{AUTH_CRAM_MD5, "cram"}),
                         [](const ::testing::TestParamInfo<Mechanism>& info) {
                           // gtest does not accept an empty parameter name, so the entry without
                           // an authenticator is called "none".
                           return std::string(info.param.eximName[0] ? info.param.eximName : "none");
                         });

// exim offers PIPELINING (RFC 2920): the envelope goes in one write, and a refusal
// among its replies counts as it would one at a time.
TEST(Exim, RefusedRecipientIsReportedAndTheOthersGetTheMessage) {
  const std::string token = orvtest::UniqueToken("partial");
  // The list uses both a comma and a semicolon as separators. The refused address stands in the
  // middle, so the third one shows that sending goes on after a refusal.
  const std::string to = "a" + token + "@orv.test, refused" + token + "@orv.test; c" + token + "@orv.test";
  orvtest::TraceCapture trace;
  char error[128] = "";
  int rc = SendEMail("127.0.0.1", EximPort(), token.c_str(), "sender@orv.test", to.c_str(), "text", nullptr, "us-ascii",
                     error, sizeof error);
  // The result is an error although two recipients get the message, so a non-zero code does not
  // mean that nothing was delivered.
  EXPECT_EQ(rc, -4000022);
  EXPECT_EQ(std::string(error), "<refused" + token + "@orv.test>; server said: 550 no such user");
  // The whole envelope must appear as one block in the trace, exactly once; waiting for a reply
  // after any command would split it.
  EXPECT_EQ(trace.Count("STREAM=\nMAIL FROM: <sender@orv.test>\r\nRCPT TO: <a" + token + "@orv.test>\r\nRCPT TO: <refused" +
                        token + "@orv.test>\r\nRCPT TO: <c" + token + "@orv.test>\r\nDATA\n"),
            1u);
  // exim stores one copy per accepted recipient.
  EXPECT_EQ(FindDelivered(token, 2).count, 2);
  // The bare token also finds the two delivered copies, so the search is for the refused address
  // itself.
  EXPECT_EQ(FindDelivered("refused" + token + "@orv.test>\n", 0).count, 0);
}

TEST(Exim, SevenBitTextIsSentAsItIs) {
  const std::string token = orvtest::UniqueToken("plain");
  // A line holding a single dot ends the DATA phase in SMTP, so it arrives only if the sender
  // escapes it. The null buffer with size 0 is the call without error text.
  int rc = SendEMail("127.0.0.1", EximPort(), ("Plain " + token).c_str(), "sender@orv.test",
                     (token + "@orv.test").c_str(), "line one\r\n.\r\nline three", nullptr, "iso-8859-1", nullptr, 0);
  ASSERT_EQ(rc, 0);
  orvtest::DeliveredMail mail = FindDelivered(token);
  EXPECT_EQ(mail.Get("header.Subject"), "Plain " + token);
  EXPECT_EQ(mail.Get("part.0.charset"), "iso-8859-1");
  EXPECT_EQ(mail.Get("part.0.encoding"), "7bit");
  EXPECT_EQ(mail.Get("part.0.text"), "line one\n.\nline three\n");
}

TEST(Exim, RecordFormConvertsEachTextIntoTheMailCharset) {
  const std::string token = orvtest::UniqueToken("record");
  const std::string subject = "Caf\xE9 " + token;  // iso-8859-1
  // Split after \xA3 for the same reason as above: the digit 5 would be read as part of the
  // escape.
  const std::string message = "\xA3" "5 \xE0 la carte";
  const std::string to = "\"Ana\xEFs\" <" + token + "@orv.test>";
  // The braces zero the whole record, so members not assigned below are null or 0.
  ORV_MailStruct m{};
  m.from = "sender@orv.test";
  m.fromCharset = "us-ascii";
  m.to = to.c_str();
  m.toCharset = "iso-8859-1";
  m.subject = subject.c_str();
  m.subjectCharset = "iso-8859-1";
  m.message = message.c_str();
  m.messageCharset = "iso-8859-1";
  m.mailCharset = "utf-8";
  // Starts at a value other than 0, so a 0 after the call was really written by it.
  int conversion = 99;
  int rc = SendEMailEx2("127.0.0.1", EximPort(), "orvuser", "orvsecret", AUTH_PLAIN, m, &conversion, nullptr, 0);
  ASSERT_EQ(rc, 0) << ORVNotifyResultText(rc);
  orvtest::DeliveredMail mail = FindDelivered(token);
  ASSERT_EQ(mail.count, 1);
  // Skips only after the result and the delivery are checked: without a converter the mail must
  // still be sent, just not converted.
  if (conversion != 0) GTEST_SKIP() << "no charset converter in this build (" << conversion << ")";
  // The single byte E9 of the iso-8859-1 subject becomes the two bytes C3 A9 in utf-8; likewise A3
  // in the message becomes C2 A3.
  EXPECT_EQ(mail.Get("header.Subject"), "Caf\xC3\xA9 " + token);
  EXPECT_EQ(mail.Get("header.To"), "Ana\xC3\xAFs <" + token + "@orv.test>");
  EXPECT_EQ(mail.Get("part.0.charset"), "utf-8");
  EXPECT_EQ(mail.Get("part.0.text"), "\xC2\xA3" "5 \xC3\xA0 la carte");
}

}  // namespace

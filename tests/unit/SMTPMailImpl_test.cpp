// The mail object's SMTP session against scripted servers: the faults and exact byte
// sequences a real server will not produce on demand.
#include "source/notify/mail/SMTPMailImpl.hpp"
#include "source/notify/mail/SMTPMimeText.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>

#include "orvnotify/CSMTPMail.hpp"
#include "orvnotify/orvnotify.h"
#include "source/util/text/Base64.hpp"
#include "tools/peers/ScriptedServer.hpp"
#include "support/TestEnv.hpp"

namespace {

using orvtest::ScriptedServer;

const char kGreeting[] = "220 mail.orv.test ESMTP ready\r\n";
const char kEhloAuth[] = "250-mail.orv.test Hello you\r\n250-AUTH LOGIN PLAIN CRAM-MD5\r\n250 HELP\r\n";

// The string gets its full length before encoding because Base64Encode writes straight into it.
// Were that length too large, the surplus would stay in the string as NUL bytes and the
// comparisons against received lines would fail.
std::string B64(const std::string& s) {
  std::string out(static_cast<size_t>(Base64EncodedLength(static_cast<int>(s.size()))), '\0');
  Base64Encode(s.data(), &out[0], static_cast<int>(s.size()));
  return out;
}

// MAIL, RCPT (one recipient), DATA with its content, QUIT.
void Envelope(ScriptedServer& s) {
  // Each ExpectLine takes one client command before the reply after it goes out, so the chain has
  // to follow the client's order exactly. It fits one accepted recipient only; tests with more
  // write their RCPT replies out themselves.
  s.ExpectLine().Send("250 ok\r\n").ExpectLine().Send("250 ok\r\n").ExpectLine().Send("354 go\r\n");
  // The message text is consumed as one block up to the lone dot and does not show up in Lines(),
  // which is why the tests can index commands there as EHLO, MAIL, RCPT, DATA, QUIT. Close ends
  // the script, so nothing can be chained after Envelope.
  s.ExpectUntil("\r\n.\r\n").Send("250 queued\r\n").ExpectLine().Send("221 bye\r\n").Close();
}

// Declares a variable named mail in the caller's scope, so it can be used once per scope and needs
// the server to exist already for its port. The cast makes ports above 32767 negative, which the
// mail object must read as the same 16 bits. The 3000 ms time-out keeps a mismatched script from
// holding the test for the default 15000 ms.
#define MAIL_FOR(s)                                                 \
  CSMTPMail mail("127.0.0.1", static_cast<short>((s).Port()), "utf-8"); \
  mail.SetTimeout(3000)

int SendText(CSMTPMail& mail, const char* to = "rcpt@x.test") {
  return mail.SendMail("from@x.test", to, "subject", "body", nullptr, nullptr);
}

// EHLO refused: HELO, and the message goes without the extensions; a login asked for
// cannot happen then, and the send fails before any envelope (QUIT still goes).
TEST(SMTPSession, Ehlo502FallsBackToHelo) {
  // Both runs share the refused EHLO and the accepted HELO. They part at the third command, which
  // is MAIL without a user and QUIT with one.
  for (const bool withUser : {false, true}) {
    ScriptedServer s;
    s.Send(kGreeting).ExpectLine().Send("502 no EHLO here\r\n").ExpectLine().Send("250 hello\r\n");
    // With a user the script knows only QUIT, so a client that went on to MAIL would show up in
    // the third line checked below.
    if (withUser) s.ExpectLine().Send("221 bye\r\n").Close();
    else Envelope(s);
    s.Start();
    MAIL_FOR(s);
    if (withUser) {
      mail.SetUserName("u");
      mail.SetPassword("p");
      mail.SetAuthMethod(AUTH_LOGIN);
    }
    EXPECT_EQ(SendText(mail), withUser ? ORV_MAIL_AUTH_UNSUPPORTED : 0);
    s.Join();
    auto lines = s.Lines();
    // Stops the test here if the session was cut short; the indexing below would otherwise run
    // past the end of the vector.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].compare(0, 5, "EHLO "), 0);
    EXPECT_EQ(lines[1].compare(0, 5, "HELO "), 0);
    EXPECT_EQ(lines[2], withUser ? "QUIT" : "MAIL FROM: <from@x.test>");
  }
}

TEST(SMTPSession, EhloReplyCutInsideAContinuationLineIsReadToItsEnd) {
  ScriptedServer s;
  // The pause splits the word SIZE, so one read ends in the middle of a line. A reply is complete
  // only at a line with a blank after the code, here "250 HELP"; a client that stopped earlier
  // would take the rest for the answer to MAIL.
  s.Send(kGreeting).ExpectLine().Send("250-mail.orv.test Hello\r\n250-SIZ").Pause(200).Send("E 1000\r\n250 HELP\r\n");
  Envelope(s);
  s.Start();
  MAIL_FOR(s);
  EXPECT_EQ(SendText(mail), 0);
  s.Join();
  EXPECT_EQ(s.Lines()[1], "MAIL FROM: <from@x.test>");
}

TEST(SMTPSession, SecondOfThreeRecipientsRefused) {
  ScriptedServer s;
  s.Send(kGreeting).ExpectLine().Send("250 hi\r\n").ExpectLine().Send("250 ok\r\n");
  // The refusal sits between two acceptances, so the client has to carry on after a 550 and still
  // offer the third address.
  s.ExpectLine().Send("250 ok\r\n").ExpectLine().Send("550 no such user\r\n").ExpectLine().Send("250 ok\r\n");
  s.ExpectLine().Send("354 go\r\n").ExpectUntil("\r\n.\r\n").Send("250 queued\r\n").ExpectLine().Send("221 bye\r\n").Close();
  s.Start();
  MAIL_FOR(s);
  // The code is not zero although the message was delivered to a and c: it reports a partial
  // delivery, so a caller must not resend to the whole list on seeing it. The list also mixes both
  // separators, comma and semicolon.
  EXPECT_EQ(SendText(mail, "a@x.test,b@x.test;c@x.test"), -4000022);
  EXPECT_STREQ(mail.GetErrorMessage(), "<b@x.test>");
  s.Join();
  auto lines = s.Lines();
  // EHLO, MAIL, three RCPT, DATA and QUIT make seven, so index 4 is the third recipient.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[4], "RCPT TO: <c@x.test>");
  EXPECT_EQ(lines[5], "DATA");
  EXPECT_EQ(lines[6], "QUIT");
}

TEST(SMTPSession, SilenceTimesOut) {
  ScriptedServer s;
  // The connection is accepted but no greeting comes. The pause has to stay well above the
  // client's 300 ms, or the client would see the close instead of its own time-out.
  s.Pause(1500).Close();
  s.Start();
  MAIL_FOR(s);
  // Overrides the 3000 ms set by MAIL_FOR, which would outlast the server's pause.
  mail.SetTimeout(300);
  EXPECT_EQ(SendText(mail), -4000031);
  s.Join();
}

TEST(SMTPSession, ResetAfterTheGreetingFails) {
  ScriptedServer s;
  // The reset comes once EHLO has been read, so the client is waiting for a reply when the
  // connection breaks. The code expected differs from the one for silence, which lets callers tell
  // the two apart.
  s.Send(kGreeting).ExpectLine().Reset();
  s.Start();
  MAIL_FOR(s);
  EXPECT_EQ(SendText(mail), -4000028);
  s.Join();
}

TEST(SMTPSession, UnreachableServerGivesTheSocketCode) {
  int port;
  {
    ScriptedServer probe;  // a port that was free a moment ago and has no listener now
    port = probe.Port();
  }
  CSMTPMail mail("127.0.0.1", static_cast<short>(port), nullptr);
  mail.SetTimeout(2000);
  int rc = SendText(mail);
  EXPECT_EQ(rc, -4000008);  // refused at once or not: the connection could not be made
}

TEST(SMTPSession, LoginVariantsUseTheHostNamesOfTheEhloReply) {
  ScriptedServer s;
  s.Send(kGreeting).ExpectLine().Send(kEhloAuth);
  // One round for each form of the user name, every one refused at the password, so the client is
  // driven through all of its variants.
  for (int v = 0; v < 3; ++v)
    s.ExpectLine().Send("334 VXNlcm5hbWU6\r\n").ExpectLine().Send("334 UGFzc3dvcmQ6\r\n").ExpectLine().Send("535 no\r\n");
  s.Close();
  s.Start();
  MAIL_FOR(s);
  mail.SetUserName("user");
  mail.SetPassword("pw");
  mail.SetAuthMethod(AUTH_LOGIN);
  // The code comes only after the last variant was refused; a 535 to an earlier one just moves the
  // client on to the next.
  EXPECT_EQ(SendText(mail), -4000032);
  s.Join();
  auto lines = s.Lines();
  // EHLO plus three exchanges of three lines each: AUTH LOGIN, user name, password. The user names
  // are therefore at 2, 5 and 8, and the password is the same each time.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[1], "AUTH LOGIN");
  EXPECT_EQ(lines[2], B64("user"));
  EXPECT_EQ(lines[3], B64("pw"));
  EXPECT_EQ(lines[5], B64("user@mail"));
  EXPECT_EQ(lines[8], B64("user@mail.orv.test"));
}

TEST(SMTPSession, SingleLineEhloAllowsOnlyTheFirstVariant) {
  ScriptedServer s;
  // The mechanism stands on the only line of the reply and must still be recognised, but there is
  // no host name in it to build further user names from.
  s.Send(kGreeting).ExpectLine().Send("250 AUTH LOGIN\r\n");
  // The prompts are not meaningful text, so the client has to go by the code 334 and answer with
  // user name, then password, in that order.
  s.ExpectLine().Send("334 x\r\n").ExpectLine().Send("334 y\r\n").ExpectLine().Send("535 no\r\n").Close();
  s.Start();
  MAIL_FOR(s);
  mail.SetUserName("user");
  mail.SetPassword("pw");
  mail.SetAuthMethod(AUTH_LOGIN);
  EXPECT_EQ(SendText(mail), -4000032);
  s.Join();
  EXPECT_EQ(s.Lines().size(), 4u);  // EHLO and one LOGIN exchange only
}

TEST(SMTPSession, PlainSkipsTheSplitVariantWithoutAnAtSign) {
  ScriptedServer s;
  s.Send(kGreeting).ExpectLine().Send(kEhloAuth).ExpectLine().Send("235 ok\r\n");
  Envelope(s);
  s.Start();
  MAIL_FOR(s);
  mail.SetUserName("user");
  mail.SetPassword("pw");
  mail.SetAuthMethod(AUTH_PLAIN);
  EXPECT_EQ(SendText(mail), 0);
  s.Join();
  // The three fields are authorization identity, user name and password, separated by NUL bytes: 4
  // + 1 + 4 + 1 + 2 = 12. The length is passed explicitly because a string built from the literal
  // alone would stop at the first NUL.
  EXPECT_EQ(s.Lines()[1], "AUTH PLAIN " + B64(std::string("user\0user\0pw", 12)));
}

TEST(SMTPSession, CramMd5AnswersTheRfc2195Example) {
  ScriptedServer s;
  s.Send(kGreeting).ExpectLine().Send(kEhloAuth).ExpectLine();
  // The challenge travels in base64 and the client must decode it first, as the digest is taken
  // over the plain text including its angle brackets.
  s.Send("334 " + B64("<1896.697170952@postoffice.reston.mci.net>") + "\r\n").ExpectLine().Send("235 ok\r\n");
  Envelope(s);
  s.Start();
  MAIL_FOR(s);
  mail.SetUserName("tim");
  mail.SetPassword("tanstaaftanstaaf");
  mail.SetAuthMethod(AUTH_CRAM_MD5);
  EXPECT_EQ(SendText(mail), 0);
  s.Join();
  EXPECT_EQ(s.Lines()[1], "AUTH CRAM-MD5");
  // The answer is the user name, a blank and the HMAC-MD5 of the challenge keyed with the
  // password, in lower-case hex, all encoded together. Upper-case digits would give a different
  // base64 string.
  EXPECT_EQ(s.Lines()[2], B64("tim b913a602c7eda7a495b4e6e7334d3890"));
}

TEST(SMTPSession, CredentialsNeverReachTheTrace) {
  // mkstemp writes the generated name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char path[] = "/tmp/orvtrace.XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // The return value is kept and handed back after the session, so that the raised trace level
  // does not carry over into later tests.
  int old = SetDebugOption(path, 3);
  ScriptedServer s;
  s.Send(kGreeting).ExpectLine().Send(kEhloAuth).ExpectLine().Send("334 x\r\n").ExpectLine().Send("334 y\r\n");
  s.ExpectLine().Send("235 ok\r\n");
  Envelope(s);
  s.Start();
  MAIL_FOR(s);
  mail.SetUserName("secretuser");
  mail.SetPassword("hunter2pass");
  mail.SetAuthMethod(AUTH_LOGIN);
  EXPECT_EQ(SendText(mail), 0);
  s.Join();
  SetDebugOption(nullptr, old);
  std::string trace = orvtest::ReadFile(path);
  unlink(path);
  // Proves that the trace was really written and covers the login. Without it, the searches below
  // would also pass on an empty file.
  EXPECT_NE(trace.find("AUTH LOGIN"), std::string::npos);
  for (const char* secret : {"secretuser", "hunter2pass"}) {
    EXPECT_EQ(trace.find(secret), std::string::npos);
    // Base64 is no protection, so the encoded form that goes over the wire counts as a leak just
    // like the plain one.
    EXPECT_EQ(trace.find(B64(secret)), std::string::npos);
  }
}

TEST(SMTPSession, RawDataIsDotStuffedAndEndsWithSevenBytes) {
  ScriptedServer s;
  s.Send(kGreeting).ExpectLine().Send("250 hi\r\n");
  Envelope(s);
  s.Start();
  MAIL_FOR(s);
  // Covers a dot at the very start of the data, a line that is only a dot, a line already starting
  // with two dots, and data that ends without CR LF.
  const char data[] = ".top\r\nmiddle\r\n.\r\n..two";
  // The length leaves out the literal's terminating NUL, which would otherwise be sent as part of
  // the message.
  EXPECT_EQ(mail.SendMail("f@x.test", "r@x.test", data, sizeof data - 1), 0);
  s.Join();
  std::string received = s.Received();
  // Skips the six bytes of "DATA" and its CR LF, so the comparison covers exactly what was sent
  // between that command and QUIT.
  size_t start = received.find("DATA\r\n") + 6;
  size_t end = received.find("QUIT\r\n");
  // Each line that starts with a dot gains one: ".top" becomes "..top", "." becomes ".." and
  // "..two" becomes "...two". The closing seven bytes are CR LF, CR LF, dot, CR LF, so the last
  // line is ended even though the data did not end it.
  EXPECT_EQ(received.substr(start, end - start), "..top\r\nmiddle\r\n..\r\n...two\r\n\r\n.\r\n");
}

// State for Reader, which hands out one part per call and moves next forward.
struct Pieces {
  std::vector<std::string> parts;
  size_t next = 0;
  // Index of the call that is to fail. As next starts at 0, the value -1 matches no call and the
  // reader runs to its end.
  int failAt = -1;
};
// Follows the callback contract of SendMail: the number of bytes put in the buffer, 0 at the end
// of the data, a negative value to give up.
int Reader(void* context, char* buffer, unsigned size) {
  auto* p = static_cast<Pieces*>(context);
  if (static_cast<int>(p->next) == p->failAt) return -1;
  if (p->next >= p->parts.size()) return 0;
  const std::string& part = p->parts[p->next++];
  // Pins the buffer size the mail object offers. The copy below does not check it, so parts given
  // to this reader must stay within 2048 bytes.
  EXPECT_EQ(size, 2048u);
  std::memcpy(buffer, part.data(), part.size());
  return static_cast<int>(part.size());
}

TEST(SMTPSession, CallbackDataAndItsFailure) {
  {
    ScriptedServer s;
    s.Send(kGreeting).ExpectLine().Send("250 hi\r\n");
    Envelope(s);
    s.Start();
    MAIL_FOR(s);
    // The second part starts with a dot, and that dot is also at the start of a line. The sender
    // has to remember across two callbacks that the previous part ended with CR LF in order to
    // double it.
    Pieces p{{"Subject: x\r\n\r\nline one\r\n", ".dot line\r\n"}};
    EXPECT_EQ(mail.SendMail("f@x.test", "r@x.test", Reader, &p), 0);
    s.Join();
    // Data that already ends with CR LF still gets the full seven closing bytes, hence the two
    // empty line ends before the dot.
    EXPECT_NE(s.Received().find("line one\r\n..dot line\r\n\r\n\r\n.\r\n"), std::string::npos);
  }
  {
    ScriptedServer s;
    s.Send(kGreeting).ExpectLine().Send("250 hi\r\n").ExpectLine().Send("250 ok\r\n").ExpectLine().Send("250 ok\r\n");
    // The script closes after 354 and expects no end of data, since a message whose source failed
    // must not be completed.
    s.ExpectLine().Send("354 go\r\n").Close();
    s.Start();
    MAIL_FOR(s);
    // Starts at part 0 and fails at call 1: "a" is handed over, then the reader returns -1 and "b"
    // is never read.
    Pieces p{{"a\r\n", "b\r\n"}, 0, 1};
    EXPECT_EQ(mail.SendMail("f@x.test", "r@x.test", Reader, &p), -4000042);
    s.Join();
  }
}

TEST(SMTPSession, RecordFormWithoutUserSendsHeloAfterAnEsmtpGreeting) {
  ScriptedServer s;
  s.Send(kGreeting).ExpectLine().Send("250 hi\r\n");
  Envelope(s);
  s.Start();
  MAIL_FOR(s);
  // The empty braces zero every field, so anything not assigned below, such as lengths, subject or
  // attachments, reaches the mail object as 0 or null.
  ORV_MailStruct m{};
  m.from = "f@x.test";
  m.to = "r@x.test";
  m.fromCharset = m.toCharset = m.subjectCharset = m.messageCharset = m.mailCharset = "utf-8";
  m.message = "hello";
  int conversion = 99;
  EXPECT_EQ(mail.SendMail(m, &conversion), 0);
  s.Join();
  // The six-argument form opens with EHLO; this form sends HELO when no user is set, even though
  // the greeting says ESMTP.
  EXPECT_EQ(s.Lines()[0].compare(0, 5, "HELO "), 0);
  EXPECT_NE(s.Received().find("Subject: \r\n"), std::string::npos);  // a null subject is sent empty
}

// A zeroed record with only its texts filled in is a message in the locale's charset.
TEST(SMTPSession, RecordFormWithZeroedCharsetsTakesTheLocales) {
  ScriptedServer s;
  s.Send(kGreeting).ExpectLine().Send("250 hi\r\n");
  Envelope(s);
  s.Start();
  MAIL_FOR(s);
  ORV_MailStruct m{};
  m.from = "f@x.test";
  m.to = "r@x.test";
  m.message = "hello";
  m.toCharset = "";  // "" as null
  EXPECT_EQ(mail.SendMail(m, nullptr), 0);
  s.Join();
  // The expected name is asked of the same function at run time, so the test does not depend on
  // the locale it runs in.
  EXPECT_NE(s.Received().find(std::string("charset=") + DefaultMailCharset()), std::string::npos) << s.Received();
}

TEST(SMTPSession, RecordFormWithRecipientsThatDoNotParseFailsAfterTheGreeting) {
  ScriptedServer s;
  s.Send("220 mail ready\r\n").ExpectLine().Send("250 hi\r\n").Pause(200).Close();
  s.Start();
  MAIL_FOR(s);
  ORV_MailStruct m{};
  m.from = "f@x.test";
  // The trailing comma leaves an empty last address. This form notices it only once the session
  // has begun, with a code of its own, whereas the six-argument form refuses the same list before
  // connecting.
  m.to = "r@x.test,";
  m.fromCharset = m.toCharset = m.subjectCharset = m.messageCharset = m.mailCharset = "utf-8";
  EXPECT_EQ(mail.SendMail(m, nullptr), -4000021);
  s.Join();
  EXPECT_EQ(s.Lines().size(), 1u);  // HELO only: no MAIL FROM, and no QUIT in this session shape
}

TEST(SMTPSession, RecordFormFailsWhenTheMechanismIsNotOffered) {
  ScriptedServer s;
  // AUTH is offered but without LOGIN, the one mechanism asked for below. The client must not
  // switch to PLAIN or CRAM-MD5 by itself.
  s.Send(kGreeting).ExpectLine().Send("250-mail.orv.test hi\r\n250 AUTH PLAIN CRAM-MD5\r\n").Close();
  s.Start();
  MAIL_FOR(s);
  mail.SetUserName("u");
  mail.SetPassword("p");
  mail.SetAuthMethod(AUTH_LOGIN);
  ORV_MailStruct m{};
  m.from = "f@x.test";
  m.to = "r@x.test";
  m.fromCharset = m.toCharset = m.subjectCharset = m.messageCharset = m.mailCharset = "utf-8";
  EXPECT_EQ(mail.SendMail(m, nullptr), -4000034);
  s.Join();
}

// A login asked for with a mechanism the server does not offer fails; nothing is sent
// unauthenticated.
TEST(SMTPSession, EhloFirstSessionWithAnUnofferedMechanismFails) {
  ScriptedServer s;
  s.Send(kGreeting).ExpectLine().Send("250-mail.orv.test hi\r\n250 AUTH PLAIN CRAM-MD5\r\n");
  s.ExpectLine().Send("221 bye\r\n").Close();
  s.Start();
  MAIL_FOR(s);
  mail.SetUserName("u");
  mail.SetPassword("p");
  mail.SetAuthMethod(AUTH_LOGIN);
  EXPECT_EQ(SendText(mail), ORV_MAIL_AUTH_UNSUPPORTED);
  s.Join();
  // Just EHLO and QUIT: neither an AUTH attempt nor a MAIL command lies between them.
  ASSERT_EQ(s.Lines().size(), 2u);
  EXPECT_EQ(s.Lines()[1], "QUIT");
}

// Arguments refused before any connection is made.
TEST(SMTPSession, ArgumentChecksAndInjectionAreRefusedBeforeConnecting) {
  ScriptedServer s;  // never started: nothing may connect
  MAIL_FOR(s);
  EXPECT_EQ(mail.SendMail(nullptr, "r@x.test", "s", "m", nullptr, nullptr), -4000023);
  // The casts name the overload that is meant: text with a length here, the reader callback two
  // lines below.
  EXPECT_EQ(mail.SendMail("f@x.test", "r@x.test", static_cast<const char*>(nullptr), 1ul), -4000023);
  EXPECT_EQ(mail.SendMail("f@x.test", "r@x.test", "data", 0ul), -4000023);
  EXPECT_EQ(mail.SendMail("f@x.test", "r@x.test", static_cast<int (*)(void*, char*, unsigned)>(nullptr), nullptr), -4000023);
  // Sent as it is, the CR LF would end the MAIL command and make the rest a command of its own,
  // adding a recipient the caller never passed.
  EXPECT_EQ(mail.SendMail("f@x.test\r\nRCPT TO:<evil@x.test>", "r@x.test", "s", "m", nullptr, nullptr), -4000023);
  // A bare LF has to be refused like CR LF, since a server may take it for a line end as well.
  EXPECT_EQ(mail.SendMail("f@x.test", "r@x.test\nDATA", "s", "m", nullptr, nullptr), -4000023);
  // The charset is written into the message's Content-Type header, so a line break in it would
  // start a new header field.
  EXPECT_EQ(mail.SendMail("f@x.test", "r@x.test", "s", "m", nullptr, "utf-8\r\nBcc: evil@x.test"), -4000023);
  EXPECT_EQ(mail.SendMail("f@x.test", "r@x.test,", "s", "m", nullptr, nullptr), -4000023);

  ORV_MailStruct m{};
  m.from = "f@x.test";
  m.to = "r@x.test";
  m.fromCharset = m.toCharset = m.subjectCharset = m.messageCharset = m.mailCharset = "utf-8";
  std::string longCharset(65, 'x');
  // Each case starts from the good record and breaks one field. The copy is renewed between cases
  // so that an earlier fault cannot be the reason for a later refusal.
  ORV_MailStruct bad = m;
  bad.messageCharset = longCharset.c_str();
  EXPECT_EQ(mail.SendMail(bad, nullptr), -4000023);
  bad = m;
  // The record carries text lengths as signed numbers, so a negative one has to be caught before
  // it is used as a size.
  bad.fromLen = -1;
  EXPECT_EQ(mail.SendMail(bad, nullptr), -4000023);
  // (A charset left empty is the locale's: RecordFormWithZeroedCharsetsTakesTheLocales.)
  bad = m;
  bad.mailCharset = "no charset";
  EXPECT_EQ(mail.SendMail(bad, nullptr), -4000023);
  bad = m;
  bad.to = "r@x.test\r\nQUIT";
  EXPECT_EQ(mail.SendMail(bad, nullptr), -4000023);
  // The one check that covers the whole test: the server's port was known to the mail object all
  // along and no call reached it.
  EXPECT_EQ(s.Accepted(), 0);
}

TEST(SMTPSession, AttachmentThatCannotBeOpenedEndsWithoutTheFinalDot) {
  ScriptedServer s;
  s.Send(kGreeting).ExpectLine().Send("250 hi\r\n").ExpectLine().Send("250 ok\r\n").ExpectLine().Send("250 ok\r\n");
  // The pause leaves the client time to send whatever it will after 354, so that a wrongly sent
  // final dot would be received and noticed.
  s.ExpectLine().Send("354 go\r\n").Pause(300).Close();
  s.Start();
  MAIL_FOR(s);
  EXPECT_EQ(mail.SendMail("f@x.test", "r@x.test", "s", "m", "/nonexistent/file.bin", nullptr), -4000041);
  s.Join();
  // Once DATA is accepted, the client can abandon a message only by not finishing it. A final dot
  // here would make the server deliver a mail that lacks its attachment.
  EXPECT_EQ(s.Received().find("\r\n.\r\n"), std::string::npos);
}

TEST(MailExports, ErrorBufferRulesAndTheTimeoutDefault) {
  // The setter returns the previous value, so 15000 is the default and the next call gets 5000.
  // The setting outlives the call, hence the line at the end that restores it for other tests.
  EXPECT_EQ(SetEMailTimeout(5000), 15000);
  EXPECT_EQ(SetEMailTimeout(3000), 5000);
  ScriptedServer s;
  // Both SendEMail calls below open their own connection and meet the same replies.
  s.Connections(2);
  s.Send(kGreeting).ExpectLine().Send("250 hi\r\n").ExpectLine().Send("250 ok\r\n");
  s.ExpectLine().Send("550 no such user\r\n").ExpectLine().Send("550 no such user\r\n").Close();
  s.Start();
  // Every recipient refused: nothing was delivered.
  char one[1] = {'#'};
  // A buffer of one byte has no room for any text and is left wholly alone; not even a terminator
  // is written.
  EXPECT_EQ(SendEMail("127.0.0.1", s.Port(), "s", "f@x.test", "first@x.test,second@x.test", "m", nullptr, nullptr, one, 1),
            -4000032);
  EXPECT_EQ(one[0], '#');
  char ten[10];
  std::memset(ten, '#', sizeof ten);
  EXPECT_EQ(SendEMail("127.0.0.1", s.Port(), "s", "f@x.test", "first@x.test,second@x.test", "m", nullptr, nullptr, ten, 10),
            -4000032);
  // Ten bytes hold nine characters and the terminator, so the list of refused addresses is cut in
  // the middle of the first one.
  EXPECT_EQ(std::string(ten), "<first@x.");
  s.Join();
  SetEMailTimeout(15000);
}

TEST(MailObject, SettingsAreCutAndAssignmentCopiesThem) {
  CSMTPMail a("server.example", 2525, "utf-8");
  std::string longName(200, 'u');
  a.SetUserName(longName.c_str());
  // An overlong name is cut to 127 characters instead of being refused.
  EXPECT_EQ(std::strlen(a.GetUserName()), 127u);
  a.SetPassword(nullptr);
  EXPECT_STREQ(a.GetPassword(), "");
  // Like the export, the setter returns the value it replaces, which makes it the way to read the
  // time-out here: 15000 is the object's default.
  EXPECT_EQ(a.SetTimeout(1000), 15000);
  CSMTPMail b;
  b = a;
  EXPECT_STREQ(b.GetSMTPServer(), "server.example");
  EXPECT_EQ(b.GetSMTPPort(), 2525);
  EXPECT_STREQ(b.GetCharSet(), "utf-8");
  // Shows that the assignment copied the time-out too, as b was never given 1000 itself.
  EXPECT_EQ(b.SetTimeout(5), 1000);
}

}  // namespace

namespace {

// The reply that decided a send, as GetLastReply gives it and as the C export's error
// buffer carries it after the refused recipients.
TEST(MailExports, TheServersReplyIsKept) {
  struct Row {
    const char* what;
    std::function<void(ScriptedServer&)> script;
    const char* to;
    int rc;
    // The refused addresses come first, then "; server said: " and the reply. With no recipient
    // refused the first part is empty, so the text starts with the semicolon.
    const char* buffer;  // "untouched" when the call succeeds
  } rows[] = {
      {"delivered",
       [](ScriptedServer& s) {
         s.Send(kGreeting).ExpectLine().Send("250 hi\r\n");
         Envelope(s);
       },
       "a@x.test", 0, "untouched"},
      {"one recipient refused, the other delivered",
       [](ScriptedServer& s) {
         s.Send(kGreeting).ExpectLine().Send("250 hi\r\n").ExpectLine().Send("250 ok\r\n");
         // The 550 is followed by several good replies, the last one to QUIT, and must still be
         // the one reported: it is the reply that explains the result.
         s.ExpectLine().Send("550 5.1.1 no such user\r\n").ExpectLine().Send("250 ok\r\n").ExpectLine().Send("354 go\r\n");
         s.ExpectUntil("\r\n.\r\n").Send("250 queued\r\n").ExpectLine().Send("221 bye\r\n").Close();
       },
       "b@x.test,a@x.test", -4000022, "<b@x.test>; server said: 550 5.1.1 no such user"},
      {"the sender refused",
       [](ScriptedServer& s) {
         s.Send(kGreeting).ExpectLine().Send("250 hi\r\n").ExpectLine().Send("501 5.1.3 bad address\r\n").Close();
       },
       "a@x.test", -4000029, "; server said: 501 5.1.3 bad address"},
      {"the end of data refused, multi-line",
       [](ScriptedServer& s) {
         s.Send(kGreeting).ExpectLine().Send("250 hi\r\n").ExpectLine().Send("250 ok\r\n");
         s.ExpectLine().Send("250 ok\r\n").ExpectLine().Send("354 go\r\n");
         // Of a multi-line reply only the last line is kept, the one with a blank after the code.
         s.ExpectUntil("\r\n.\r\n").Send("554-5.7.1 rejected\r\n554 5.7.1 policy\r\n").Close();
       },
       "a@x.test", -4000029, "; server said: 554 5.7.1 policy"},
  };
  for (const Row& row : rows) {
    ScriptedServer s;
    row.script(s);
    s.Start();
    // A successful call must not touch the buffer, so the initial text doubles as the expected
    // value of the first row.
    char buffer[128] = "untouched";
    int rc = SendEMail("127.0.0.1", s.Port(), "s", "f@x.test", row.to, "m", nullptr, nullptr, buffer, sizeof buffer);
    s.Join();
    EXPECT_EQ(rc, row.rc) << row.what;
    EXPECT_STREQ(buffer, row.buffer) << row.what;
  }

  ScriptedServer s;
  s.Send(kGreeting).ExpectLine().Send("250 hi\r\n");
  Envelope(s);
  s.Start();
  MAIL_FOR(s);
  EXPECT_STREQ(mail.GetLastReply(), "");
  EXPECT_EQ(SendText(mail), 0);
  s.Join();
  // With nothing refused no reply stands out, so the last one of the session remains, which is the
  // answer to QUIT.
  EXPECT_STREQ(mail.GetLastReply(), "221 bye");
}

}  // namespace

namespace {

// Every port reads back as given, through each form of the constructor and the setter;
// a short above 32767 (negative) is the same 16 bits.
TEST(MailObject, PortIsExactForEveryPort) {
  // 32767 and 32768 lie on both sides of the point where a short turns negative, where a
  // sign-extended port would first go wrong.
  for (unsigned short port : {1, 25, 32767, 32768, 53519, 65535}) {
    EXPECT_EQ(CSMTPMail("h", port, "utf-8").GetSMTPPort(), port);
    EXPECT_EQ(CSMTPMail("h", static_cast<short>(port), "utf-8").GetSMTPPort(), port);
    EXPECT_EQ(CSMTPMail("h", static_cast<int>(port), "utf-8").GetSMTPPort(), port);
    CSMTPMail mail;
    mail.SetSMTPPort(port);
    EXPECT_EQ(mail.GetSMTPPort(), port);
    mail.SetSMTPPort(static_cast<short>(port));
    EXPECT_EQ(mail.GetSMTPPort(), port);
  }
  // The same port seen from the other side: -12017 + 65536 = 53519.
  EXPECT_EQ(CSMTPMail("h", short{-12017}, "utf-8").GetSMTPPort(), 53519);
  // And the session goes to that port.
  ScriptedServer s;
  s.Send(kGreeting).ExpectLine().Send("250 hi\r\n");
  Envelope(s);
  s.Start();
  CSMTPMail mail("127.0.0.1", s.Port(), "utf-8");
  mail.SetTimeout(3000);
  EXPECT_EQ(SendText(mail), 0);
  s.Join();
}

}  // namespace

namespace {

// Faults no real server produces on demand, each with its code, the time the call took
// (its own time-out with slack) and what reached the server.
TEST(SMTPSession, HonestAndBoundedAgainstScriptedServers) {
  const std::string longLocal(65, 'l'), longDomain(252, 'd');
  struct Row {
    const char* what;
    std::function<void(ScriptedServer&)> script;
    std::function<int(CSMTPMail&)> send;
    int rc;
    long maxMs;  // the call ends by then (its time-out 1500 ms plus slack)
    std::function<void(const ScriptedServer&, const CSMTPMail&)> check;
  };
  const Row rows[] = {
      {"every reply slow, each inside the time-out: one budget for the whole call",
       [](ScriptedServer& s) {
         // The six pauses add up to 2400 ms while none comes near 1500 ms. The budget runs out
         // after the third, during the wait for the RCPT reply at 4 x 400 = 1600 ms. A time-out
         // counted per reply would let this send succeed.
         s.Pause(400).Send(kGreeting).ExpectLine().Pause(400).Send("250 hi\r\n").ExpectLine().Pause(400);
         s.Send("250 ok\r\n").ExpectLine().Pause(400).Send("250 ok\r\n").ExpectLine().Pause(400).Send("354 go\r\n");
         s.ExpectUntil("\r\n.\r\n").Pause(400).Send("250 queued\r\n").Close();
       },
       [](CSMTPMail& m) { return SendText(m); }, ORV_MAIL_TIMEOUT, 1500 + 500,
       [](const ScriptedServer&, const CSMTPMail&) {}},
      {"silent after the greeting: EHLO waits once, no HELO after it",
       [](ScriptedServer& s) { s.Send(kGreeting).ExpectLine().Pause(2500).Close(); },
       [](CSMTPMail& m) { return SendText(m); }, ORV_MAIL_TIMEOUT, 1500 + 500,
       [](const ScriptedServer& s, const CSMTPMail&) {
         // HELO is the answer to a refused EHLO, not to silence. A second attempt would show up as
         // a second line, and waiting for it would double the time.
         ASSERT_EQ(s.Lines().size(), 1u);
         EXPECT_EQ(s.Lines()[0].compare(0, 5, "EHLO "), 0);
       }},
      {"501 at RCPT: refused, with the server's words",
       [](ScriptedServer& s) {
         s.Send(kGreeting).ExpectLine().Send("250 hi\r\n").ExpectLine().Send("250 ok\r\n");
         s.ExpectLine().Send("501 5.1.3 bad address syntax\r\n").ExpectLine().Send("221 bye\r\n").Close();
       },
       [](CSMTPMail& m) { return SendText(m); }, ORV_MAIL_REFUSED, 1500,
       [](const ScriptedServer& s, const CSMTPMail& m) {
         // The text of the refusal has to survive the 221 that answers QUIT.
         EXPECT_STREQ(m.GetLastReply(), "501 5.1.3 bad address syntax");
         EXPECT_EQ(s.Lines().back(), "QUIT");
         // With the only recipient refused there is nobody to deliver to, so DATA must not be sent
         // at all.
         EXPECT_EQ(s.Received().find("DATA"), std::string::npos);
       }},
      {"451 at RCPT: refused for now",
       [](ScriptedServer& s) {
         s.Send(kGreeting).ExpectLine().Send("250 hi\r\n").ExpectLine().Send("250 ok\r\n");
         // A 4yz code is temporary, so the call returns a different code than for the 501 above
         // and a caller can tell which failure is worth another try.
         s.ExpectLine().Send("451 4.3.0 try later\r\n").ExpectLine().Send("221 bye\r\n").Close();
       },
       [](CSMTPMail& m) { return SendText(m); }, ORV_MAIL_DEFERRED, 1500,
       [](const ScriptedServer&, const CSMTPMail& m) {
         EXPECT_EQ(m.GetLastReplyCode(), 451);  // the outbox retries a 4yz
         EXPECT_STREQ(m.GetLastReply(), "451 4.3.0 try later");
       }},
      {"501 for one of two recipients: the other gets it, partial delivery",
       [](ScriptedServer& s) {
         s.Send(kGreeting).ExpectLine().Send("250 hi\r\n").ExpectLine().Send("250 ok\r\n");
         s.ExpectLine().Send("501 5.1.3 bad\r\n").ExpectLine().Send("250 ok\r\n").ExpectLine().Send("354 go\r\n");
         s.ExpectUntil("\r\n.\r\n").Send("250 queued\r\n").ExpectLine().Send("221 bye\r\n").Close();
       },
       [](CSMTPMail& m) { return SendText(m, "bad@x.test,good@x.test"); }, ORV_MAIL_BAD_TO, 1500,
       [](const ScriptedServer&, const CSMTPMail& m) { EXPECT_STREQ(m.GetErrorMessage(), "<bad@x.test>"); }},
      {"a login asked for, AUTH offered only after STARTTLS: nothing sent in the clear",
       [](ScriptedServer& s) {
         s.Send(kGreeting).ExpectLine().Send("250-mail.orv.test hi\r\n250-STARTTLS\r\n250 SIZE 1000\r\n");
         s.ExpectLine().Send("221 bye\r\n").Close();
       },
       [](CSMTPMail& m) {
         m.SetUserName("u");
         m.SetPassword("p");
         m.SetAuthMethod(AUTH_PLAIN);
         return SendText(m);
       },
       ORV_MAIL_AUTH_NEEDS_TLS, 1500,
       [](const ScriptedServer& s, const CSMTPMail&) {
         EXPECT_EQ(s.Lines().back(), "QUIT");
         EXPECT_EQ(s.Received().find("MAIL FROM"), std::string::npos);
         // Searches everything received, so it rules out the command itself as well as any
         // credentials that would follow it.
         EXPECT_EQ(s.Received().find("AUTH"), std::string::npos);
       }},
      {"the record form's failed step still ends with QUIT",
       [](ScriptedServer& s) {
         s.Send("220 mail.orv.test ready\r\n").ExpectLine().Send("250 hi\r\n");
         s.ExpectLine().Send("550 5.7.1 sender refused\r\n").ExpectLine().Send("221 bye\r\n").Close();
       },
       [](CSMTPMail& m) {
         ORV_MailStruct r{};
         r.from = "f@x.test";
         r.to = "t@x.test";
         r.fromCharset = r.toCharset = r.subjectCharset = r.messageCharset = r.mailCharset = "utf-8";
         return m.SendMail(r, nullptr);
       },
       ORV_MAIL_UNEXPECTED_REPLY, 1500,
       [](const ScriptedServer& s, const CSMTPMail&) { EXPECT_EQ(s.Lines().back(), "QUIT"); }},
  };
  for (const Row& row : rows) {
    ScriptedServer s;
    row.script(s);
    s.Start();
    MAIL_FOR(s);
    // Replaces the 3000 ms from MAIL_FOR; the limits in the rows are worked out from this value.
    mail.SetTimeout(1500);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(row.send(mail), row.rc) << row.what;
    // Measured before Join, because a script may still be pausing long after the client gave up,
    // as in the row with the 2500 ms pause.
    const long ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    EXPECT_LE(ms, row.maxMs) << row.what;
    s.Join();
    // Runs after Join, when the script is over and the recorded lines are complete.
    row.check(s, mail);
  }
}

// Refused before any connection: the RFC 5321 path limits, naming the address; control
// bytes in a sender that does not parse; text labelled UTF-8 that is not.
TEST(SMTPSession, RefusedBeforeConnecting) {
  const std::string local65 = std::string(65, 'l') + "@x.test";
  // 252 characters and ".org" make a domain of 256, one over the limit, behind a local part of a
  // single letter.
  const std::string domain256 = "u@" + std::string(252, 'd') + ".org";
  // Here each side is within its own limit, 60 and 195. Only the whole address is too long: 60 + 1
  // + 195 = 256 characters, and 258 with the angle brackets.
  const std::string path257 = std::string(60, 'p') + "@" + std::string(195, 'q');
  struct Row {
    const char* what;
    std::string from, to, subject;
    int rc;
    std::string named;  // GetErrorMessage
  };
  // In the second row the first recipient is fine and the second is named, so the message must
  // point at the offending address and not just at the list. Faults that are not about length name
  // nothing. The two UTF-8 rows hold a lead byte without its continuation byte and a two-byte form
  // of a character that needs only one.
  const Row rows[] = {
      {"local part over 64", local65, "t@x.test", "s", ORV_MAIL_ADDRESS_TOO_LONG, "<" + local65 + ">"},
      {"domain over 255", "f@x.test", "t@x.test," + domain256, "s", ORV_MAIL_ADDRESS_TOO_LONG, "<" + domain256 + ">"},
      {"path over 256", "f@x.test", path257, "s", ORV_MAIL_ADDRESS_TOO_LONG, "<" + path257 + ">"},
      {"TAB in a sender that does not parse", "a b\tc", "t@x.test", "s", ORV_MAIL_BAD_ARGUMENT, ""},
      {"0x01 in a sender that does not parse", "a b\x01", "t@x.test", "s", ORV_MAIL_BAD_ARGUMENT, ""},
      {"invalid UTF-8 in the subject", "f@x.test", "t@x.test", "caf\xC3", ORV_MAIL_BAD_TEXT, ""},
      {"an overlong form in the subject", "f@x.test", "t@x.test", "\xC0\xAF", ORV_MAIL_BAD_TEXT, ""},
  };
  ScriptedServer s;  // never started: nothing may connect
  for (const Row& row : rows) {
    MAIL_FOR(s);
    EXPECT_EQ(mail.SendMail(row.from.c_str(), row.to.c_str(), row.subject.c_str(), "m", nullptr, "utf-8"), row.rc)
        << row.what;
    EXPECT_EQ(mail.GetErrorMessage(), row.named) << row.what;
  }
  // The record form refuses the same text.
  MAIL_FOR(s);
  ORV_MailStruct r{};
  r.from = "f@x.test";
  r.to = "t@x.test";
  r.subject = "caf\xC3";
  r.fromCharset = r.toCharset = r.subjectCharset = r.messageCharset = r.mailCharset = "utf-8";
  EXPECT_EQ(mail.SendMail(r, nullptr), ORV_MAIL_BAD_TEXT);
  EXPECT_EQ(s.Accepted(), 0);
}

// Several messages over one connection: RSET between them, each its own transaction; a
// refused recipient does not end the session.
TEST(SMTPSession, SeveralMessagesOverOneConnection) {
  ScriptedServer s;
  s.Send(kGreeting).ExpectLine().Send("250 hi\r\n");
  s.ExpectLine().Send("250 ok\r\n").ExpectLine().Send("250 ok\r\n").ExpectLine().Send("354 go\r\n");
  s.ExpectUntil("\r\n.\r\n").Send("250 queued\r\n");
  // The second message stops at its refused recipient without DATA, and the script then expects
  // RSET again, which clears the sender already accepted by the server.
  s.ExpectLine().Send("250 reset\r\n").ExpectLine().Send("250 ok\r\n").ExpectLine().Send("550 no such user\r\n");
  s.ExpectLine().Send("250 reset\r\n").ExpectLine().Send("250 ok\r\n").ExpectLine().Send("250 ok\r\n");
  s.ExpectLine().Send("354 go\r\n").ExpectUntil("\r\n.\r\n").Send("250 queued\r\n");
  s.ExpectLine().Send("221 bye\r\n").Close();
  s.Start();
  CSMTPMailImpl session;
  session.SetServer("127.0.0.1");
  session.SetPort(s.Port());
  session.SetTimeout(3000);
  ASSERT_EQ(session.OpenSession(), 0);
  EXPECT_TRUE(session.IsSessionOpen());
  EXPECT_EQ(session.SendComposed("f@x.test", "a@x.test", "one", "first", nullptr, "utf-8"), 0);
  EXPECT_EQ(session.SendComposed("f@x.test", "b@x.test", "two", "second", nullptr, "utf-8"), ORV_MAIL_REFUSED);
  // A refusal concerns one message. Closing the session here would make the next SendComposed fail
  // or need a new connection.
  EXPECT_TRUE(session.IsSessionOpen());
  EXPECT_EQ(session.SendComposed("f@x.test", "c@x.test", "three", "third", nullptr, "utf-8"), 0);
  // CloseSession is what sends QUIT; the individual messages leave the connection open.
  EXPECT_EQ(session.CloseSession(), 0);
  EXPECT_FALSE(session.IsSessionOpen());
  s.Join();
  EXPECT_EQ(s.Accepted(), 1);
  const auto lines = s.Lines();
  // 1 + 3 + 3 + 4 + 1 = 12. RSET precedes the second and third messages only, as a fresh session
  // has nothing to clear.
  ASSERT_EQ(lines.size(), 12u);  // EHLO, then MAIL RCPT DATA, RSET MAIL RCPT, RSET MAIL RCPT DATA, QUIT
  EXPECT_EQ(lines[4], "RSET");
  EXPECT_EQ(lines[7], "RSET");
  EXPECT_EQ(lines.back(), "QUIT");
}

}  // namespace

namespace {

const char kEhloPipelining[] = "250-mail.orv.test hi\r\n250-PIPELINING\r\n250 SIZE 1000000\r\n";

// RFC 2920: with PIPELINING offered the envelope goes in one write and its replies are
// read in order; refusals among them count as without it, and no message goes out when
// nobody was accepted, even where the server says 354.
TEST(SMTPSession, PipelinedEnvelope) {
  struct Row {
    const char* what;
    const char* replies;  // to MAIL, RCPT a, RCPT b, DATA
    bool data;            // the message follows
    // Used when the server says 354 although nobody was accepted. It is then waiting for a
    // message, and a lone dot is needed to end that state before QUIT can be understood as a
    // command.
    const char* after;    // what the client sends after the replies, up to QUIT
    int rc;
    const char* lastReply;
  };
  const Row rows[] = {
      {"both accepted", "250 ok\r\n250 ok\r\n250 ok\r\n354 go\r\n", true, "", 0, "221 bye"},
      {"one refused", "250 ok\r\n550 5.1.1 no such user\r\n250 ok\r\n354 go\r\n", true, "", ORV_MAIL_BAD_TO,
       "550 5.1.1 no such user"},
      {"both refused", "250 ok\r\n550 no a\r\n451 4.3.0 later b\r\n554 no valid recipients\r\n", false, "",
       ORV_MAIL_REFUSED, "451 4.3.0 later b"},
      {"both refused, 354 all the same", "250 ok\r\n550 no a\r\n550 no b\r\n354 go\r\n", false, ".\r\n",
       ORV_MAIL_REFUSED, "550 no b"},
      {"sender refused", "553 5.7.1 sender refused\r\n503 no\r\n503 no\r\n503 no\r\n", false, "", ORV_MAIL_REFUSED,
       "553 5.7.1 sender refused"},
  };
  for (const Row& row : rows) {
    ScriptedServer s;
    // The server keeps silent until DATA has arrived, then answers all four commands at once. A
    // client that waited for the reply to MAIL would get none and run into its time-out.
    s.Send(kGreeting).ExpectLine().Send(kEhloPipelining).ExpectUntil("DATA\r\n").Send(row.replies);
    if (row.data) s.ExpectUntil("\r\n.\r\n").Send("250 queued\r\n");
    // The reply to the lone dot has to be read too; left unread, it would be taken for the answer
    // to QUIT.
    if (row.after[0] != '\0') s.ExpectLine().Send("250 dropped\r\n");
    s.ExpectLine().Send("221 bye\r\n").Close();
    s.Start();
    MAIL_FOR(s);
    EXPECT_EQ(SendText(mail, "a@x.test,b@x.test"), row.rc) << row.what;
    s.Join();
    // With refusals, the last refused recipient's reply is kept: "451 4.3.0 later b" wins over the
    // 554 to DATA, and "550 no b" over the 250 to the lone dot. The return code of that 451 row is
    // still the permanent one, since the other recipient got a 550.
    EXPECT_STREQ(mail.GetLastReply(), row.lastReply) << row.what;
    const std::string got = s.Received();
    // The envelope in one piece, straight after the EHLO line.
    EXPECT_NE(got.find("\r\nMAIL FROM: <from@x.test>\r\nRCPT TO: <a@x.test>\r\nRCPT TO: <b@x.test>\r\nDATA\r\n"),
              std::string::npos)
        << row.what;
    // The subject header stands for the message as a whole: it must be there exactly in the rows
    // where somebody was accepted.
    EXPECT_EQ(got.find("Subject:") != std::string::npos, row.data) << row.what;
    // However the envelope went, the session ends in order and nothing follows QUIT.
    EXPECT_EQ(got.substr(got.size() - 6), "QUIT\r\n") << row.what;
    if (row.after[0] != '\0') {
      EXPECT_NE(got.find("DATA\r\n.\r\nQUIT"), std::string::npos) << row.what;
    }
  }
}

}  // namespace

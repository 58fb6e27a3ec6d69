// The e-mail channel: factory checks and codes, header forms of the addresses, and its
// session against scripted servers.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "frame/SenderPool.hpp"
#include "orvnotify/CORVNotify.hpp"
#include "support/ChannelPeek.hpp"
#include "tools/peers/ScriptedServer.hpp"

namespace {

using orvtest::ChannelPeek;
using orvtest::ScriptedServer;

// Drives the e-mail channel from its factory through whole SMTP sessions. The factory tests read
// the error code it leaves behind and look into the implementation through ChannelPeek. The
// session tests script a local server, start it, point a channel at its port, send, and join the
// server before reading what it received. Failures come back in two ways: some directly from the
// send call, while a connection that could not be made gives 0 there and is fetched with
// RecvResponse.
CSMTPChannel* Make(const char* from, const char* to, unsigned short port, const char* text = nullptr,
                   const char* mail = nullptr) {
  return CORVNotify::EstabChannelSMTP(from, 0, to, 0, "127.0.0.1", port, text, mail);
}

TEST(SMTPFactory, ArgumentChecksInOrder) {
  const std::string longServer(257, 's');
  const std::string long65(65, 'a');
  struct Case {
    const char* from;
    unsigned fromLength;
    const char* to;
    const char* server;
    int code;
  } cases[] = {
      {"f@x", 0, "t@x", nullptr, -4000024},
      {"f@x", 0, "t@x", "", -4000024},
      {"f@x", 0, "t@x", longServer.c_str(), -4000024},
      {nullptr, 0, "t@x", "h", -4000021},
      {"", 0, "t@x", "h", -4000021},
      {long65.c_str(), 3, "t@x", "h", -4000021},  // the text is measured, not the given length
      {"f@x", 0, nullptr, "h", -4000022},
      {"f@x", 0, long65.c_str(), "h", -4000022},
      {"f@x\r\nRCPT TO:<e@x>", 0, "t@x", "h", -4000023},
      {"f@x", 0, "t@x\nDATA", "h", -4000023},
  };
  for (const Case& c : cases) {
    // The error code keeps the last failure, so without this reset a code left by the previous row
    // could pass for this one.
    CORVNotify::m_err = 0;
    EXPECT_EQ(CORVNotify::EstabChannelSMTP(c.from, c.fromLength, c.to, 0, c.server, 25, nullptr, nullptr), nullptr);
    EXPECT_EQ(CORVNotify::GetError(), c.code) << (c.from ? c.from : "(null)");
  }
  // A charset the converter does not know (ICU is installed for the tests).
  const char* const kUnknown[][2] = {{"bogus-cs", nullptr}, {"utf-8", "bogus-cs"}};
  // Either charset alone is enough for a refusal: the first row has an unknown text charset, the
  // second a known one with an unknown mail charset.
  for (const auto& charsets : kUnknown) {
    CORVNotify::m_err = 0;
    EXPECT_EQ(CORVNotify::EstabChannelSMTP("f@x", 0, "t@x", 0, "h", 25, charsets[0], charsets[1]), nullptr);
    EXPECT_EQ(CORVNotify::GetError(), -4000023);
  }
  // A later success leaves the last failure in place.
  CSMTPChannel* ok = Make("f@x.test", "t@x.test", 25);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(CORVNotify::GetError(), -4000023);
  ok->Release();
}

TEST(SMTPFactory, SecondChannelReusesThePooledSender) {
  CSMTPChannel* a = Make("f@x.test", "t@x.test", 25);
  CSMTPChannel* b = Make("g@x.test", "u@x.test", 25);
  ASSERT_TRUE(a && b);
  EXPECT_NE(PoolGet(kSlotSMTP), nullptr);
  // Both channels point at the one sender in the pool slot, so releasing a channel must not take
  // the sender away from the other.
  EXPECT_EQ(ChannelPeek::Impl(a)->m_sender, PoolGet(kSlotSMTP));
  EXPECT_EQ(ChannelPeek::Impl(b)->m_sender, PoolGet(kSlotSMTP));
  a->Release();
  b->Release();
  EXPECT_NE(PoolGet(kSlotSMTP), nullptr);  // the sender lives until unload
}

TEST(SMTPFactory, SettingsAndHeaderForms) {
  CSMTPChannel* c = CORVNotify::EstabChannelSMTP("  Ops Team <ops@x.test> ", 0, "a@x.test, B <b@x.test>,c@x.test", 0,
                                                 "mail.example", 2525, "US-ASCII", nullptr);
  ASSERT_NE(c, nullptr);
  CSMTPChannelImpl* impl = ChannelPeek::Impl(c);
  EXPECT_EQ(impl->m_server, "mail.example");
  EXPECT_EQ(impl->m_port, 2525);
  EXPECT_EQ(impl->m_textCharset, "us-ascii");
  EXPECT_EQ(impl->m_mailCharset, "us-ascii");
  EXPECT_EQ(impl->m_from, "Ops Team <ops@x.test>");
  ASSERT_EQ(impl->m_recipients.size(), 3u);
  EXPECT_EQ(impl->m_recipients[0], "<a@x.test>");
  EXPECT_EQ(impl->m_recipients[1], "B <b@x.test>");
  EXPECT_EQ(impl->m_recipients[2], "<c@x.test>");
  EXPECT_EQ(impl->m_timeout, 30);
  c->SetTimeout(0);
  EXPECT_EQ(impl->m_timeout, 30);
  c->SetTimeout(10);
  EXPECT_EQ(impl->m_timeout, 10);
  c->SetAuth(AUTH_PLAIN, nullptr, nullptr);
  EXPECT_EQ(impl->m_user, "");
  EXPECT_EQ(impl->m_password, "");
  c->Release();

  CSMTPChannel* d = CORVNotify::EstabChannelSMTP("f@x.test", 0, ",t@x.test", 0, "h", 25, "UTF-8", "ISO-8859-1");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(ChannelPeek::Impl(d)->m_mailCharset, "iso-8859-1");
  EXPECT_EQ(d->SendMessage("x", 1), ORV_MAIL_BAD_TO);  // no recipient: nothing is sent, and it says so
  EXPECT_EQ(d->RecvResponse(), ORV_MAIL_BAD_TO);
  d->Release();
}

TEST(SMTPChannelHandle, WithoutImplementationAnswersNeutrally) {
  auto* empty = new ChannelPeek;
  EXPECT_EQ(empty->SendMessage("x", 1), 0);
  EXPECT_EQ(empty->SendMail("s", 1, "m", 1, nullptr), 0);
  EXPECT_EQ(empty->RecvResponse(), -4000002);
  empty->SetTimeout(5);
  empty->SetAuth(AUTH_LOGIN, "u", "p");
  empty->Release();
}

const char kGreetingPlain[] = "220 mail.orv.test ready\r\n";

// MAIL, RCPT, DATA, the message up to its dot line, QUIT.
void Envelope(ScriptedServer& s) {
  // Each ExpectLine takes one client line before the next reply goes out, so the script fits a
  // mail with exactly one recipient. The caller must script the greeting and the HELO exchange
  // before calling this.
  s.ExpectLine().Send("250 ok\r\n").ExpectLine().Send("250 ok\r\n").ExpectLine().Send("354 go\r\n");
  s.ExpectUntil("\r\n.\r\n").Send("250 queued\r\n").ExpectLine().Send("221 bye\r\n").Close();
}

// The channel speaks through the library's one SMTP session: EHLO with this host's name,
// HELO only when EHLO is refused; its own message with the default subject, cut to 1024.
TEST(SMTPChannelSession, HeloAfterRefusedEhloAndTheDefaultSubject) {
  ScriptedServer s;
  s.Send(kGreetingPlain).ExpectLine().Send("502 no\r\n").ExpectLine().Send("250 hi\r\n");
  Envelope(s);
  s.Start();
  CSMTPChannel* c = Make("f@x.test", "t@x.test", s.Port(), "us-ascii", "iso-8859-1");
  ASSERT_NE(c, nullptr);
  std::string message;
  while (message.size() < 2000) message += std::string(98, 'm') + "\r\n";
  EXPECT_EQ(c->SendMessage(message.c_str(), static_cast<unsigned>(message.size())), 0);
  s.Join();
  auto lines = s.Lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].compare(0, 5, "EHLO "), 0);
  EXPECT_EQ(lines[1].compare(0, 5, "HELO "), 0);
  EXPECT_EQ(lines[2], "MAIL FROM: <f@x.test>");
  EXPECT_EQ(lines[3], "RCPT TO: <t@x.test>");
  EXPECT_EQ(lines[4], "DATA");
  EXPECT_EQ(lines[5], "QUIT");
  std::string data = s.Received();
  EXPECT_NE(data.find("Subject: Halvern Email Notification\r\n"), std::string::npos);
  EXPECT_NE(data.find("charset=\"iso-8859-1\"\r\nContent-Transfer-Encoding: 7bit\r\n\r\n\r\n" + message.substr(0, 1024) + "\r\n--"),
            std::string::npos);
  EXPECT_EQ(data.find(message.substr(0, 1025)), std::string::npos);
  EXPECT_NE(data.find("--\r\n.\r\n"), std::string::npos);  // the closing delimiter, then the end of data
  c->Release();
}

// A login asked for that the server cannot take fails; nothing goes unauthenticated.
TEST(SMTPChannelSession, LoginThatCannotHappenFails) {
  ScriptedServer s;
  s.Send(kGreetingPlain).ExpectLine().Send("250 hi\r\n").ExpectLine().Send("221 bye\r\n").Close();
  s.Start();
  CSMTPChannel* c = Make("f@x.test", "t@x.test", s.Port());
  c->SetAuth(AUTH_LOGIN, "u", "p");
  EXPECT_EQ(c->SendMessage("x", 1), ORV_MAIL_AUTH_UNSUPPORTED);
  s.Join();
  EXPECT_EQ(s.Received().find("MAIL FROM"), std::string::npos);
  EXPECT_EQ(c->RecvResponse(), ORV_MAIL_AUTH_UNSUPPORTED);
  c->Release();
}

// An OAuth2 login through the channel: the session's XOAUTH2 with the channel's token.
TEST(SMTPChannelSession, OAuthLoginWithTheChannelsToken) {
  ScriptedServer s;
  s.Send(kGreetingPlain).ExpectLine().Send("250-mail.orv.test\r\n250 AUTH PLAIN XOAUTH2\r\n");
  s.ExpectLine().Send("235 ok\r\n");
  Envelope(s);
  s.Start();
  CSMTPChannel* c = Make("f@x.test", "t@x.test", s.Port());
  c->SetAuth(AUTH_OAUTH_AUTO, "ops@x.test", nullptr);
  ORV_OAuthToken token{};
  token.from = ORV_OAUTH_TOKEN_TEXT;
  std::string text = "channel-token";
  token.value = text.c_str();
  c->SetOAuthToken(&token);
  text.assign(text.size(), 'x');  // copied when set
  EXPECT_EQ(c->SendMessage("x", 1), 0);
  s.Join();
  ASSERT_GE(s.Lines().size(), 2u);
  EXPECT_EQ(s.Lines()[1], "AUTH XOAUTH2 dXNlcj1vcHNAeC50ZXN0AWF1dGg9QmVhcmVyIGNoYW5uZWwtdG9rZW4BAQ==");
  c->Release();
}

// One refused recipient: the others get the message and the send says partial delivery.
TEST(SMTPChannelSession, RefusedRecipientLeavesTheOthersTheirMail) {
  ScriptedServer s;
  s.Send(kGreetingPlain).ExpectLine().Send("250 hi\r\n").ExpectLine().Send("250 ok\r\n");
  s.ExpectLine().Send("550 no such user\r\n").ExpectLine().Send("250 ok\r\n").ExpectLine().Send("354 go\r\n");
  s.ExpectUntil("\r\n.\r\n").Send("250 queued\r\n").ExpectLine().Send("221 bye\r\n").Close();
  s.Start();
  CSMTPChannel* c = Make("f@x.test", "a@x.test,b@x.test", s.Port());
  EXPECT_EQ(c->SendMail("s", 1, "m", 1, nullptr), ORV_MAIL_BAD_TO);
  s.Join();
  auto lines = s.Lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3], "RCPT TO: <b@x.test>");
  EXPECT_EQ(lines[5], "QUIT");
  EXPECT_NE(s.Received().find("To: <a@x.test>, <b@x.test>\r\n"), std::string::npos);
  EXPECT_EQ(c->RecvResponse(), ORV_MAIL_BAD_TO);
  EXPECT_EQ(ChannelPeek::Impl(c)->m_refusedRecipients, "<a@x.test>");
  EXPECT_EQ(ChannelPeek::Impl(c)->m_lastReply, "550 no such user");
  c->Release();
}

TEST(SMTPChannelSession, UnreachableServerIsReturnedAndKeptForRecvResponse) {
  int port;
  {
    ScriptedServer probe;
    port = probe.Port();
  }
  CSMTPChannel* c = Make("f@x.test", "t@x.test", static_cast<unsigned short>(port));
  EXPECT_EQ(c->SendMessage("hello", 5), -4000008);  // the connection could not be made
  EXPECT_EQ(c->RecvResponse(), -4000008);
  c->Release();
}

TEST(SMTPChannelSession, EsmtpGreetingAuthenticatesThenSends) {
  ScriptedServer s;
  s.Send("220 mail.orv.test ESMTP ready\r\n").ExpectLine();
  s.Send("250-mail.orv.test Hello\r\n250 AUTH PLAIN\r\n").ExpectLine().Send("235 ok\r\n");
  Envelope(s);
  s.Start();
  CSMTPChannel* c = Make("f@x.test", "t@x.test", s.Port());
  c->SetAuth(AUTH_PLAIN, "user@orv.test", "pw");
  EXPECT_EQ(c->SendMail("s", 1, ".dot first\r\nline", 16, nullptr), 0);
  s.Join();
  auto lines = s.Lines();
  EXPECT_EQ(lines[0].compare(0, 5, "EHLO "), 0);
  // authorization identity: the user name up to "@"
  EXPECT_EQ(lines[1], "AUTH PLAIN dXNlcgB1c2VyQG9ydi50ZXN0AHB3");
  EXPECT_EQ(lines[2], "MAIL FROM: <f@x.test>");
  EXPECT_NE(s.Received().find("\r\n\r\n..dot first\r\nline\r\n--"), std::string::npos);
  c->Release();
}

// A time-out in seconds beyond what milliseconds in an int hold no longer overflows
// into a negative (no limit) or tiny one: the silent server is waited for, then the
// channel is released without hanging the test (it ends when the server closes).
TEST(SMTPChannelSession, HugeTimeoutDoesNotOverflow) {
  ScriptedServer s;
  s.Send(kGreetingPlain).ExpectLine().Pause(300).Close();
  s.Start();
  CSMTPChannel* c = Make("f@x.test", "t@x.test", s.Port());
  c->SetTimeout(INT_MAX / 10);
  EXPECT_EQ(c->SendMessage("x", 1), ORV_MAIL_IO_FAILED);  // closed by the server, not timed out at once
  s.Join();
  c->Release();
}

TEST(SMTPChannelSession, UsAsciiSubjectWithALineBreakIsRefused) {
  ScriptedServer s;  // never started
  CSMTPChannel* c = Make("f@x.test", "t@x.test", s.Port());
  // The line break would turn the rest of the subject into a header line of its own, here a Bcc.
  EXPECT_EQ(c->SendMail("Hi\r\nBcc: e@x.test", 17, "m", 1, nullptr), -4000023);
  // No connection was accepted, so the subject is checked before the server is contacted.
  EXPECT_EQ(s.Accepted(), 0);
  c->Release();
}

}  // namespace

namespace {

TEST(SMTPChannelSession, GreetingOtherThan220AndAMissingAttachment) {
  {
    orvtest::ScriptedServer s;
    s.Send("554 go away\r\n").ExpectLine().Send("221 bye\r\n").Close();
    s.Start();
    CSMTPChannel* c = Make("f@x.test", "t@x.test", s.Port());
    EXPECT_EQ(c->SendMessage("x", 1), ORV_MAIL_BAD_GREETING);
    s.Join();
    EXPECT_EQ(s.Lines()[0], "QUIT");
    c->Release();
  }
  {
    orvtest::ScriptedServer s;
    s.Send(kGreetingPlain).ExpectLine().Send("250 hi\r\n").ExpectLine().Send("250 ok\r\n").ExpectLine().Send("250 ok\r\n");
    s.ExpectLine().Send("354 go\r\n").Pause(200).Close();
    s.Start();
    CSMTPChannel* c = Make("f@x.test", "t@x.test", s.Port());
    EXPECT_EQ(c->SendMail("s", 1, "m", 1, "/nonexistent/report.pdf"), -4000041);
    s.Join();
    c->Release();
  }
}

// A process that has no file descriptor left cannot create the socket: the send answers
// with the failure, and RecvResponse tells it again.
TEST(SMTPChannelSession, SocketThatCannotBeCreatedIsKeptForRecvResponse) {
  CSMTPChannel* c = Make("f@x.test", "t@x.test", 25);
  ASSERT_NE(c, nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    rlimit none{0, 0};
    setrlimit(RLIMIT_NOFILE, &none);
    int rc = c->SendMessage("x", 1);
    _exit(rc != 0 && rc == c->RecvResponse() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  c->Release();
}

}  // namespace

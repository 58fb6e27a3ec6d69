// STARTTLS and implicit TLS against scripted servers, for what exim will not do on demand:
// no STARTTLS in the EHLO reply, a 454 refusal, and a reply forged in the clear after the
// 220 that must not be read inside TLS. Also the STARTTLS keyword as EHLO lists it.
#include "source/notify/mail/SMTPSecurity.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "orvnotify/orvnotify.h"
#include "tools/peers/ScriptedServer.hpp"
#include "support/TlsTestPeer.hpp"

namespace {

TEST(SMTPSecurity, FindsTheStartTlsKeywordOnItsOwnLine) {
  struct Case {
    const char* reply;
    bool offered;
  } cases[] = {
      {"250-mail.example\r\n250-SIZE\r\n250-STARTTLS\r\n250 HELP\r\n", true},
      {"250-mail.example\r\n250 STARTTLS\r\n", true},
      {"250-mail.example\n250-starttls  \n250 HELP\n", true},
      {"250-mail.example\r\n250-AUTH PLAIN\r\n250 HELP\r\n", false},
      {"250-mail.example\r\n250-X-STARTTLS\r\n250 HELP\r\n", false},
      {"250-mail.example\r\n250-STARTTLSX\r\n", false},
      {"250-STARTTLS.example Hello\r\n250 HELP\r\n", false},
      {"550-STARTTLS\r\n550 no\r\n", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(smtp_security::OffersStartTls(c.reply), c.offered) << c.reply;
}

class ScriptedTls : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ORVNOTIFY_CA_FILE", m_peer.CertificateFile().c_str(), 1); }
  void TearDown() override { unsetenv("ORVNOTIFY_CA_FILE"); }

  static int Send(unsigned short port, ORV_MailSecurity security) {
    ORV_MailStruct m{};
    m.from = "sender@orv.test";
    m.fromCharset = m.toCharset = m.subjectCharset = m.messageCharset = m.mailCharset = "us-ascii";
    m.to = "rcpt@orv.test";
    m.subject = "s";
    m.message = "m";
    SetEMailTimeout(5000);
    return SendEMailSecure("127.0.0.1", port, security, "user", "secret", AUTH_PLAIN, m, nullptr, nullptr, 0);
  }

  // A handshake on fd, then the session as a server that offers AUTH PLAIN inside TLS.
  void ServeInsideTls(int fd) {
    if (m_peer.Accept(fd)) ServeSession();
  }

  void ServeSession() {
    m_ehloInside = m_peer.ReadLine();
    m_peer.Write("250-mail.orv.test\r\n250 AUTH PLAIN\r\n");
    m_peer.ReadLine();
    m_peer.Write("235 ok\r\n");
    for (const char* reply : {"250 ok\r\n", "250 ok\r\n", "354 go\r\n"}) {
      m_peer.ReadLine();
      m_peer.Write(reply);
    }
    m_peer.ReadUntil("\r\n.\r\n");
    m_peer.Write("250 queued\r\n");
    m_peer.ReadLine();
    m_peer.Write("221 bye\r\n");
    m_peer.End();
  }

  orvtest::TlsTestPeer m_peer;
  std::string m_ehloInside;
};

TEST_F(ScriptedTls, RequiredButNotOfferedOrRefusedSendsNothingMore) {
  struct Case {
    const char* name;
    const char* ehloReply;
    const char* startTlsReply;  // null: the client must not ask
  } cases[] = {
      {"not offered", "250-mail.orv.test\r\n250 AUTH PLAIN\r\n", nullptr},
      {"454", "250-mail.orv.test\r\n250-AUTH PLAIN\r\n250 STARTTLS\r\n", "454 TLS not available now\r\n"},
      {"502", "250-mail.orv.test\r\n250 STARTTLS\r\n", "502 no\r\n"},
      {"EHLO refused", "502 say HELO\r\n", nullptr},
  };
  for (const Case& c : cases) {
    orvtest::ScriptedServer server;
    server.Send("220 mail.orv.test ESMTP\r\n").ExpectLine().Send(c.ehloReply);
    if (c.startTlsReply != nullptr) server.ExpectLine().Send(c.startTlsReply);
    server.Pause(300).Close();
    server.Start();
    EXPECT_EQ(Send(server.Port(), ORV_MAIL_STARTTLS), ORV_MAIL_NO_STARTTLS) << c.name;
    server.Join();
    std::vector<std::string> lines = server.Lines();
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_EQ(lines[0].rfind("EHLO ", 0), 0u) << c.name;
    if (c.startTlsReply != nullptr) {
      ASSERT_EQ(lines.size(), 2u) << c.name;
      EXPECT_EQ(lines[1], "STARTTLS") << c.name;
    }
    // Nothing but those lines: no AUTH, no HELO, no envelope, no QUIT.
    std::string expected = lines[0] + "\r\n" + (c.startTlsReply != nullptr ? "STARTTLS\r\n" : "");
    EXPECT_EQ(server.Received(), expected) << c.name;
  }
}

TEST_F(ScriptedTls, AReplyForgedAfterThe220IsNeverReadInsideTls) {
  orvtest::ScriptedServer server;
  // A man in the middle appends a refusal to the 220 in the clear: read inside TLS it
  // would answer the second EHLO.
  server.Send("220 mail.orv.test ESMTP\r\n")
      .ExpectLine()
      .Send("250-mail.orv.test\r\n250 STARTTLS\r\n")
      .ExpectLine()
      .Send("220 go ahead\r\n554 forged\r\n")
      .Do([this](int fd) { ServeInsideTls(fd); })
      .Close();
  server.Start();
  EXPECT_EQ(Send(server.Port(), ORV_MAIL_STARTTLS), 0);
  server.Join();
  EXPECT_EQ(m_ehloInside.rfind("EHLO ", 0), 0u) << m_ehloInside;
  EXPECT_NE(m_peer.Received().find("AUTH PLAIN "), std::string::npos);
  // Before TLS only EHLO and STARTTLS went out in the clear.
  EXPECT_EQ(server.Received().find("AUTH"), std::string::npos);
}

TEST_F(ScriptedTls, ImplicitTlsShakesHandsBeforeTheGreeting) {
  orvtest::ScriptedServer server;
  server.Do([this](int fd) {
          if (!m_peer.Accept(fd)) return;
          m_peer.Write("220 mail.orv.test ESMTP\r\n");
          ServeSession();
        })
      .Close();
  server.Start();
  EXPECT_EQ(Send(server.Port(), ORV_MAIL_TLS), 0);
  server.Join();
  EXPECT_EQ(m_ehloInside.rfind("EHLO ", 0), 0u) << m_ehloInside;
  EXPECT_NE(m_peer.Received().find("AUTH PLAIN "), std::string::npos);
}

TEST_F(ScriptedTls, APlainServerOnTheImplicitPortFailsTheHandshake) {
  orvtest::ScriptedServer server;
  server.Send("220 mail.orv.test ESMTP\r\n").Pause(300).Close();
  server.Start();
  EXPECT_EQ(Send(server.Port(), ORV_MAIL_TLS), ORV_MAIL_TLS_FAILED);
  server.Join();
}

}  // namespace

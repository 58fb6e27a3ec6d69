// SMTP over TLS against exim: STARTTLS (AUTH offered only inside TLS) and implicit TLS,
// every mechanism, through the C export, the mail object and the channel; certificates
// that must be refused before any login or envelope; the session's own TLS settings,
// whose CA decides inside the handshake; a server without STARTTLS; and session
// resumption from one message to the next.
// peers: exim
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "orvnotify/CORVNotify.hpp"
#include "orvnotify/CSMTPChannel.hpp"
#include "orvnotify/CSMTPMail.hpp"
#include "orvnotify/orvnotify.h"
#include "source/notify/mail/SMTPMailImpl.hpp"
#include "source/util/net/TlsSettings.hpp"
#include "support/MailCheck.hpp"
#include "support/TestEnv.hpp"
#include "support/TraceCapture.hpp"

namespace {

using orvtest::PeerValue;

// Sends mail to exim's TLS ports and checks each attempt from several sides: the result code, the
// client's traced commands, exim's main log and the mail delivered. SendSecure covers the C export
// with a record built by Record, while other tests drive the channel, the mail object or
// CSMTPMailImpl directly. Trust normally comes from ORVNOTIFY_CA_FILE, which the EximTls fixture
// sets before each of its tests and removes afterwards. That variable belongs to the whole
// process, so these tests must not run side by side in one process. Unique tokens and remembered
// log offsets keep each test's evidence apart.
unsigned short EximPort(const char* name) { return static_cast<unsigned short>(std::stoi(PeerValue("exim", name))); }

class EximTls : public ::testing::Test {
 protected:
  // Runs before the test body, so a test that needs another CA can simply overwrite the variable,
  // as the refusal tests do.
  void SetUp() override { setenv("ORVNOTIFY_CA_FILE", PeerValue("exim", "ca").c_str(), 1); }
  void TearDown() override { unsetenv("ORVNOTIFY_CA_FILE"); }
};

// The record only borrows the characters of token and to, so both strings must outlive its use.
// Fields not set here stay zero through the empty initialiser.
ORV_MailStruct Record(const std::string& token, const std::string& to) {
  ORV_MailStruct m{};
  m.from = "sender@orv.test";
  m.fromCharset = "us-ascii";
  m.to = to.c_str();
  m.toCharset = "us-ascii";
  m.subject = token.c_str();
  m.subjectCharset = "us-ascii";
  m.message = "inside TLS\r\n";
  m.messageCharset = "us-ascii";
  m.mailCharset = "us-ascii";
  return m;
}

int SendSecure(const char* portName, ORV_MailSecurity security, ORV_AuthMethod method, const std::string& token,
               const char* password = "orvsecret") {
  // A named local, because the record points into it until the send returns.
  const std::string to = token + "@orv.test";
  return SendEMailSecure("127.0.0.1", EximPort(portName), security, "orvuser", password, method, Record(token, to),
                         nullptr, nullptr, 0);
}

struct Delivery {
  ORV_MailSecurity security;
  // The key of an exim peer value, not a number; EximPort looks it up when the test runs.
  const char* port;
  ORV_AuthMethod method;
  const char* eximName;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from EximTls.
class EximTlsDelivery : public EximTls, public ::testing::WithParamInterface<Delivery> {};

TEST_P(EximTlsDelivery, LogsInAndDeliversInsideTls) {
  const std::string token = orvtest::UniqueToken("tls");
  int rc = SendSecure(GetParam().port, GetParam().security, GetParam().method, token);
  ASSERT_EQ(rc, 0) << ORVNotifyResultText(rc);
  orvtest::DeliveredMail mail = orvtest::FindDelivered(token);
  ASSERT_EQ(mail.count, 1);
  EXPECT_EQ(mail.Get("header.Subject"), token);
  // exim's arrival line names the cipher (X=) and the authenticator that took the login.
  std::string entry = orvtest::ArrivalLogLine(token);
  EXPECT_NE(entry.find(" X=TLS"), std::string::npos) << entry;
  EXPECT_NE(entry.find(std::string("A=") + GetParam().eximName + ":orvuser"), std::string::npos) << entry;
}

INSTANTIATE_TEST_SUITE_P(
    All, EximTlsDelivery,
    ::testing::Values(Delivery{ORV_MAIL_STARTTLS, "starttls_port", AUTH_LOGIN, "login"},
                      Delivery{ORV_MAIL_STARTTLS, "starttls_port", AUTH_PLAIN, "plain"},
                      Delivery{ORV_MAIL_STARTTLS, "starttls_port", AUTH_CRAM_MD5, "cram"},
                      Delivery{ORV_MAIL_TLS, "tls_port", AUTH_LOGIN, "login"},
                      Delivery{ORV_MAIL_TLS, "tls_port", AUTH_PLAIN, "plain"},
                      Delivery{ORV_MAIL_TLS, "tls_port", AUTH_CRAM_MD5, "cram"}),
    [](const ::testing::TestParamInfo<Delivery>& info) {
      // Each mechanism occurs once per kind of TLS, so the prefix keeps the names unique, as gtest
      // requires: starttls_login and implicit_login.
      return std::string(info.param.security == ORV_MAIL_TLS ? "implicit_" : "starttls_") + info.param.eximName;
    });

TEST_F(EximTls, WithoutTlsTheStartTlsPortOffersNoLogin) {
  // The reason to upgrade: the same port in the clear has no AUTH to offer, and a login
  // asked for that cannot happen fails (naming STARTTLS) rather than send without it.
  const std::string token = orvtest::UniqueToken("clear");
  // Two different "plain"s: ORV_MAIL_PLAIN asks for a connection without TLS, AUTH_PLAIN for the
  // login mechanism.
  EXPECT_EQ(SendSecure("starttls_port", ORV_MAIL_PLAIN, AUTH_PLAIN, token), ORV_MAIL_AUTH_NEEDS_TLS);
  EXPECT_EQ(orvtest::FindDelivered(token, 0).count, 0);
  // The channel, through the same session.
  const std::string to = "ch" + token + "@orv.test";
  // No SetSecurity call follows, so this handle stays in the clear and has to fail with the same
  // code as the C export.
  CSMTPChannel* channel = CORVNotify::EstabChannelSMTP("ops@orv.test", 0, to.c_str(), 0, "127.0.0.1",
                                                      EximPort("starttls_port"), "us-ascii", "us-ascii");
  ASSERT_NE(channel, nullptr);
  channel->SetAuth(AUTH_PLAIN, "orvuser", "orvsecret");
  EXPECT_EQ(channel->SendMessage("x", 1), ORV_MAIL_AUTH_NEEDS_TLS);
  channel->Release();
  EXPECT_EQ(orvtest::FindDelivered("ch" + token, 0).count, 0);
}

// The channel's mail path through STARTTLS with each mechanism: it logs in inside TLS
// and the message arrives whole.
TEST_F(EximTls, ChannelLogsInInsideStartTlsWithEachMechanism) {
  const struct {
    ORV_AuthMethod method;
    const char* logged;
  } mechanisms[] = {{AUTH_LOGIN, "A=login:orvuser"}, {AUTH_PLAIN, "A=plain:orvuser"}, {AUTH_CRAM_MD5, "A=cram:orvuser"}};
  for (const auto& m : mechanisms) {
    // A fresh token per pass, so the mail and log line found below cannot belong to the previous
    // mechanism.
    const std::string token = orvtest::UniqueToken("chtls");
    const std::string to = token + "@orv.test";
    CSMTPChannel* channel = CORVNotify::EstabChannelSMTP("Ops <ops@orv.test>", 0, to.c_str(), 0, "127.0.0.1",
                                                        EximPort("starttls_port"), "utf-8", "utf-8");
    ASSERT_NE(channel, nullptr);
    channel->SetSecurity(ORV_MAIL_STARTTLS);
    channel->SetAuth(m.method, "orvuser", "orvsecret");
    const std::string subject = "TLS " + token;
    const std::string text = "inside TLS \xC3\xA9";
    EXPECT_EQ(channel->SendMail(subject.c_str(), static_cast<unsigned>(subject.size()), text.c_str(),
                                static_cast<unsigned>(text.size()), nullptr),
              0)
        << m.logged;
    channel->Release();
    orvtest::DeliveredMail mail = orvtest::FindDelivered(token);
    EXPECT_EQ(mail.Get("header.Subject"), subject);
    EXPECT_EQ(mail.Get("part.0.text"), text);  // base64: the empty line before it is no part of it
    const std::string entry = orvtest::ArrivalLogLine(token);
    EXPECT_NE(entry.find(" X=TLS"), std::string::npos) << entry;
    EXPECT_NE(entry.find(m.logged), std::string::npos) << entry;
  }
}

struct Refusal {
  const char* name;
  ORV_MailSecurity security;
  const char* port;
  const char* caValue;  // exim peer value naming the trusted CA file
  // Tells the two kinds of refusal apart: a TLS attempt that failed, and a server that never
  // offered STARTTLS.
  int expected;
};

class EximTlsRefusal : public EximTls, public ::testing::WithParamInterface<Refusal> {};

TEST_P(EximTlsRefusal, FailsBeforeAnyLoginOrEnvelope) {
  setenv("ORVNOTIFY_CA_FILE", PeerValue("exim", GetParam().caValue).c_str(), 1);
  const std::string token = orvtest::UniqueToken("refused");
  const std::string mainlog = PeerValue("exim", "mainlog");
  // The log keeps growing across tests, so only what is appended after this offset is examined.
  const size_t logBefore = orvtest::ReadFile(mainlog).size();
  // Must exist before the send, or the commands counted below would not be captured.
  orvtest::TraceCapture trace;
  EXPECT_EQ(SendSecure(GetParam().port, GetParam().security, AUTH_PLAIN, token), GetParam().expected);
  EXPECT_EQ(trace.Count("STREAM=\nAUTH"), 0u) << trace.Text();
  EXPECT_EQ(trace.Count("STREAM=\nMAIL FROM"), 0u) << trace.Text();
  EXPECT_EQ(orvtest::FindDelivered(token, 0).count, 0);
  // exim saw no login and no message on that port since this test began.
  const std::string local = "I=[127.0.0.1]:" + PeerValue("exim", GetParam().port);
  std::string log = orvtest::ReadFile(mainlog).substr(logBefore);
  // Visits each log entry that names this port, stepping one character past the last match so the
  // search always moves on.
  for (size_t at = log.find(local); at != std::string::npos; at = log.find(local, at + 1)) {
    size_t begin = log.rfind('\n', at);
    // Cuts out the whole line around the match. With the previous break at 10 and the next at 50
    // it takes 40 characters from 11, closing break included. On the very first line begin is
    // npos, and the unsigned subtraction wraps to the end position plus one, which is again the
    // right length.
    std::string line = log.substr(begin == std::string::npos ? 0 : begin + 1, log.find('\n', at) - begin);
    EXPECT_EQ(line.find(token), std::string::npos) << line;
    // The plain port also serves other suites running at the same time.
    if (GetParam().expected == ORV_MAIL_TLS_FAILED && std::string(GetParam().port) != "port") {
      // Reached by wrong_ca, wrong_ca_implicit, expired and other_host, whose ports are not the
      // shared one. The token check above applies to all six rows.
      EXPECT_EQ(line.find("authenticator"), std::string::npos) << line;
    }
  }
}

// The expired and other_host rows trust the same CA that lets the normal STARTTLS port deliver, so
// the signer is not what gets them refused. The last two rows aim at the plain port: one finds no
// STARTTLS there, the other starts a TLS handshake with a server that is not expecting one.
INSTANTIATE_TEST_SUITE_P(
    All, EximTlsRefusal,
    ::testing::Values(Refusal{"wrong_ca", ORV_MAIL_STARTTLS, "starttls_port", "otherca", ORV_MAIL_TLS_FAILED},
                      Refusal{"wrong_ca_implicit", ORV_MAIL_TLS, "tls_port", "otherca", ORV_MAIL_TLS_FAILED},
                      Refusal{"expired", ORV_MAIL_STARTTLS, "expired_port", "ca", ORV_MAIL_TLS_FAILED},
                      Refusal{"other_host", ORV_MAIL_STARTTLS, "otherhost_port", "ca", ORV_MAIL_TLS_FAILED},
                      Refusal{"not_offered", ORV_MAIL_STARTTLS, "port", "ca", ORV_MAIL_NO_STARTTLS},
                      Refusal{"implicit_to_plain_port", ORV_MAIL_TLS, "port", "ca", ORV_MAIL_TLS_FAILED}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// The session's TlsSettings alone decide (no CA file from the environment), for STARTTLS
// and implicit TLS alike: the CA that signed exim's certificate delivers; another fails
// the handshake itself, so exim logs a TLS error for the connection (our alert) and never
// a command after it.
TEST(EximTlsSettings, TheSessionsCaDecidesInsideTheHandshake) {
  // This is a plain TEST without the EximTls fixture, so no SetUp puts the variable back and
  // tls.cacert below is what decides.
  unsetenv("ORVNOTIFY_CA_FILE");
  const struct {
    ORV_MailSecurity security;
    const char* port;
    const char* caValue;
    int expected;
  } cases[] = {
      {ORV_MAIL_STARTTLS, "starttls_port", "ca", 0},
      {ORV_MAIL_TLS, "tls_port", "ca", 0},
      {ORV_MAIL_STARTTLS, "starttls_port", "otherca", ORV_MAIL_TLS_FAILED},
      {ORV_MAIL_TLS, "tls_port", "otherca", ORV_MAIL_TLS_FAILED},
  };
  const std::string mainlog = PeerValue("exim", "mainlog");
  for (const auto& c : cases) {
    const std::string label = std::string(c.port) + " trusting " + c.caValue;
    const std::string token = orvtest::UniqueToken("settings");
    const size_t logBefore = orvtest::ReadFile(mainlog).size();
    // A new object for each case, so no setting or connection state it holds carries over from the
    // case before.
    CSMTPMailImpl smtp;
    smtp.SetLoginUncut("127.0.0.1", "orvuser", "orvsecret");
    smtp.SetPort(EximPort(c.port));
    smtp.SetAuthMethod(AUTH_PLAIN);
    smtp.SetSecurity(c.security);
    smtp.SetTimeout(10000);
    net::TlsSettings tls;
    tls.cacert = PeerValue("exim", c.caValue);
    smtp.SetTls(tls);
    orvtest::TraceCapture trace;
    EXPECT_EQ(smtp.SendComposed("sender@orv.test", (token + "@orv.test").c_str(), token.c_str(), "settings\r\n",
                                nullptr, "us-ascii"),
              c.expected)
        << label;
    if (c.expected == 0) {
      EXPECT_NE(orvtest::ArrivalLogLine(token).find(" X=TLS"), std::string::npos) << label;
      // The rest of the loop body looks for signs of a failed handshake and applies only to the
      // refused cases.
      continue;
    }
    EXPECT_NE(trace.Text().find("TLS with 127.0.0.1 failed"), std::string::npos) << label << trace.Text();
    EXPECT_EQ(trace.Count("STREAM=\nAUTH"), 0u) << label;
    EXPECT_EQ(trace.Count("STREAM=\nMAIL FROM"), 0u) << label;
    EXPECT_EQ(orvtest::FindDelivered(token, 0).count, 0) << label;
    // exim's side of the same connection: the handshake failed there.
    const std::string local = "I=[127.0.0.1]:" + PeerValue("exim", c.port);
    bool tlsError = false;
    // exim writes its log from its own process, so the entry may appear after the client has
    // already returned. The log is read again up to 50 times with 100 ms between, about five
    // seconds in all.
    for (int waited = 0; waited < 50 && !tlsError; ++waited) {
      const std::string log = orvtest::ReadFile(mainlog).substr(logBefore);
      for (size_t at = log.find(local); at != std::string::npos && !tlsError; at = log.find(local, at + 1)) {
        const size_t begin = log.rfind('\n', at);
        const std::string line = log.substr(begin == std::string::npos ? 0 : begin + 1, log.find('\n', at) - begin);
        // Plain assignment is enough: the loop condition stops at the first line that matches, so
        // a later line cannot reset the flag.
        tlsError = line.find("TLS error") != std::string::npos;
      }
      if (!tlsError) usleep(100 * 1000);
    }
    EXPECT_TRUE(tlsError) << label << "\n" << orvtest::ReadFile(mainlog).substr(logBefore);
  }
}

TEST_F(EximTls, WrongPasswordInsideTlsIsRefused) {
  const std::string token = orvtest::UniqueToken("tlswrong");
  // The fixture trusts the right CA, so TLS succeeds and the code must be the login's refusal, not
  // ORV_MAIL_TLS_FAILED.
  EXPECT_EQ(SendSecure("starttls_port", ORV_MAIL_STARTTLS, AUTH_PLAIN, token, "not-it"), ORV_MAIL_REFUSED);
  EXPECT_EQ(orvtest::FindDelivered(token, 0).count, 0);
}

TEST_F(EximTls, MailObjectAndChannelSendWithEachSecurity) {
  const std::string token = orvtest::UniqueToken("objects");
  CSMTPMail mail("127.0.0.1", static_cast<short>(EximPort("tls_port")), "us-ascii");
  mail.SetSecurity(ORV_MAIL_TLS);
  mail.SetUserName("orvuser");
  mail.SetPassword("orvsecret");
  mail.SetAuthMethod(AUTH_LOGIN);
  // The "a" here and the "b" on the channel's recipient keep the two mails apart, while the shared
  // token lets one search count both.
  ASSERT_EQ(mail.SendMail("sender@orv.test", ("a" + token + "@orv.test").c_str(), token.c_str(), "object", nullptr,
                          nullptr),
            0);
  std::string to = "b" + token + "@orv.test";
  CSMTPChannel* channel = CORVNotify::EstabChannelSMTP("Ops <ops@orv.test>", 0, to.c_str(), 0, "127.0.0.1",
                                                      EximPort("starttls_port"), "us-ascii", "us-ascii");
  ASSERT_NE(channel, nullptr);
  channel->SetSecurity(ORV_MAIL_STARTTLS);
  channel->SetAuth(AUTH_CRAM_MD5, "orvuser", "orvsecret");
  // 7 is the length of "channel"; the call takes the text with an explicit size.
  EXPECT_EQ(channel->SendMail(token.c_str(), static_cast<unsigned>(token.size()), "channel", 7, nullptr), 0);
  EXPECT_EQ(channel->RecvResponse(), 0);
  channel->Release();
  EXPECT_EQ(orvtest::FindDelivered(token, 2).count, 2);
  // Searching with the "b" prefix picks the channel's arrival line, not the mail object's, which
  // logged in with another mechanism.
  std::string entry = orvtest::ArrivalLogLine("b" + token);
  EXPECT_NE(entry.find(" X=TLS"), std::string::npos) << entry;
  EXPECT_NE(entry.find("A=cram:orvuser"), std::string::npos) << entry;
}

TEST_F(EximTls, TheNextMessageToTheSameServerResumesTheSession) {
  orvtest::TraceCapture trace;
  // Each pass is a separate call of the C export, so a session can only be resumed if it is kept
  // somewhere that outlives the call.
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(SendSecure("starttls_port", ORV_MAIL_STARTTLS, AUTH_PLAIN, orvtest::UniqueToken("resume")), 0);
  // The second and third sends could both resume, but one is enough to pass. The trace was opened
  // before the loop and so spans all three.
  EXPECT_GE(trace.Count("resumed"), 1u) << trace.Text();
}

}  // namespace

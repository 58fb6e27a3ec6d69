// The mail object's OAuth2 login against a scripted server and a loopback token
// endpoint: the error challenge answered (an empty line for XOAUTH2), the refused cached
// token renewed once and the login repeated on a new connection when the server has
// closed the first; a token endpoint that refuses sends nothing to the mail server.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "orvnotify/CSMTPMail.hpp"
#include "source/util/oauth/OAuthGrant.hpp"
#include "source/util/text/Base64.hpp"
#include "support/LoopbackHttpEndpoint.hpp"
#include "tools/peers/ScriptedServer.hpp"
#include "support/TestEnv.hpp"

namespace {

using orvtest::HttpAnswer;
using orvtest::HttpExchange;

// The buffer starts at the upper bound for this input length, then shrinks to the byte count that
// Base64Decode returns, so the \x01 separators in a login compare exactly with no padding zeros
// after them.
std::string Decoded(const std::string& base64) {
  std::string out(static_cast<size_t>(Base64DecodedMaxLength(static_cast<int>(base64.size()))), '\0');
  out.resize(static_cast<size_t>(Base64Decode(base64.data(), reinterpret_cast<unsigned char*>(&out[0]),
                                              static_cast<int>(base64.size()), static_cast<int>(out.size()))));
  return out;
}

// Line I/O for the scripts that differ per connection.
struct Wire {
  int fd;
  // Reads one byte at a time so nothing past the LF is taken from the socket, and drops CR. An
  // empty result can mean an empty line, a closed connection or five seconds of silence, so a
  // script can't tell these apart by the return value.
  std::string Line() {
    std::string line;
    char c = 0;
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 5000) > 0 && ::recv(fd, &c, 1, 0) == 1) {
      if (c == '\n') break;
      if (c != '\r') line += c;
    }
    return line;
  }
  // MSG_NOSIGNAL turns a write to a connection the client has closed into an error return; without
  // it SIGPIPE would end the whole test process.
  void Send(const std::string& text) { ::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }
};

class MailOAuthSession : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // The value is copied before setenv, which may invalidate the pointer from getenv. The
    // separate flag keeps "unset" apart from "set but empty", so TearDown can restore either
    // state.
    m_savedCache = cache != nullptr ? cache : "";
    m_hadCache = cache != nullptr;
    ::setenv("XDG_CACHE_HOME", m_dir.File("cache").c_str(), 1);
  }
  void TearDown() override {
    if (m_hadCache) ::setenv("XDG_CACHE_HOME", m_savedCache.c_str(), 1);
    else ::unsetenv("XDG_CACHE_HOME");
  }
  // The token holds a raw pointer into m_url, so the fixture must outlive it, and a second call
  // would leave the pointer of the earlier token stale. Fields not set here are zero.
  ORV_OAuthToken GrantAt(const orvtest::LoopbackHttpEndpoint& endpoint) {
    m_url = endpoint.Url("/token");
    ORV_OAuthToken token{};
    token.from = ORV_OAUTH_TOKEN_GRANT;
    token.tokenUrl = m_url.c_str();
    token.clientId = "cli";
    return token;
  }
  // Call this after GrantAt: the cache key is built from m_url and has to match the grant the mail
  // object gets, with the same client id "cli". The expiry lies 3600 seconds ahead, so the entry
  // doesn't count as expired and the server's refusal is what triggers the renewal. The ASSERT
  // leaves just this helper; the calling test runs on.
  void SeedCache(const std::string& accessToken) {
    oauth::Grant grant;
    grant.client.tokenUrl = m_url;
    grant.client.clientId = "cli";
    ASSERT_TRUE(oauth::TokenCache().Write(oauth::KeyOf(grant), accessToken, std::time(nullptr) + 3600));
  }

  orvtest::TempDir m_dir;
  std::string m_url;
  std::string m_savedCache;
  bool m_hadCache = false;
};

// Four entries in authLines tell the story: the stale login, the answer to the challenge, the
// fresh login on the first connection, and the fresh login repeated on the second.
TEST_F(MailOAuthSession, RefusedCachedTokenIsRenewedAndTheLoginRepeatedOnANewConnection) {
  orvtest::LoopbackHttpEndpoint endpoint([](const HttpExchange&) {
    return HttpAnswer{200, R"({"access_token":"fresh","expires_in":3600})"};
  });
  std::mutex mutex;
  std::vector<std::string> authLines;
  int connection = 0;
  orvtest::ScriptedServer server;
  server.Connections(2).Do([&](int fd) {
    Wire wire{fd};
    const int n = ++connection;
    wire.Send("220 mail.orv.test ESMTP\r\n");
    wire.Line();  // EHLO
    wire.Send("250-mail.orv.test\r\n250 AUTH PLAIN XOAUTH2\r\n");
    std::string auth = wire.Line();
    {
      std::lock_guard<std::mutex> lock(mutex);
      authLines.push_back(auth);
    }
    if (n == 1) {
      wire.Send("334 " + Base64Of(R"({"status":"400","schemes":"Bearer","scope":"https://mail.orv.test/"})") + "\r\n");
      std::string answer = wire.Line();
      std::lock_guard<std::mutex> lock(mutex);
      authLines.push_back("answer:" + answer);
      wire.Send("535 5.7.8 Username and Password not accepted\r\n");
      // The lock taken for the answer is held through this read until the return, so no other
      // connection can add an entry between these two.
      authLines.push_back(wire.Line());  // the second login on this connection: closed unanswered
      return;
    }
    wire.Send("235 2.7.0 Accepted\r\n");
    wire.Line();
    wire.Send("250 ok\r\n");
    wire.Line();
    wire.Send("250 ok\r\n");
    wire.Line();
    wire.Send("354 go\r\n");
    // Reads the message up to the lone dot. The limit of 1000 ends the loop when the client has
    // gone, because Line then keeps returning an empty string.
    for (int lines = 0; lines < 1000 && wire.Line() != "."; ++lines) {
    }
    wire.Send("250 queued\r\n");
    wire.Line();
    wire.Send("221 bye\r\n");
  });
  server.Start();
  const ORV_OAuthToken token = GrantAt(endpoint);
  SeedCache("stale");
  // A port above 32767 turns negative in this cast, for example 50000 becomes -15536, but the 16
  // bits stay the same.
  CSMTPMail mail("127.0.0.1", static_cast<short>(server.Port()), "utf-8");
  mail.SetTimeout(3000);
  mail.SetUserName("ops@orv.test");
  mail.SetAuthMethod(AUTH_XOAUTH2);
  mail.SetOAuthToken(&token);
  EXPECT_EQ(mail.SendMail("from@x.test", "rcpt@x.test", "subject", "body", nullptr, nullptr), 0) << mail.GetLastReply();
  // The script must be over first, because authLines is read below without the mutex.
  server.Join();
  ASSERT_EQ(authLines.size(), 4u);
  // The literal is split after \x01 because the "a" of "auth" is a hex digit and would otherwise
  // become part of the escape.
  EXPECT_EQ(Decoded(authLines[0].substr(std::string("AUTH XOAUTH2 ").size())),
            "user=ops@orv.test\x01" "auth=Bearer stale\x01\x01");
  EXPECT_EQ(authLines[1], "answer:");  // XOAUTH2 answers an error challenge with an empty line
  // 13 is the length of "AUTH XOAUTH2 " with its trailing blank.
  EXPECT_EQ(Decoded(authLines[2].substr(13)), "user=ops@orv.test\x01" "auth=Bearer fresh\x01\x01");
  EXPECT_EQ(Decoded(authLines[3].substr(13)), "user=ops@orv.test\x01" "auth=Bearer fresh\x01\x01");
  // One request for two fresh logins: the renewed token is used again on the second connection,
  // not fetched anew.
  EXPECT_EQ(endpoint.Requests().size(), 1u);
}

TEST_F(MailOAuthSession, OAuthBearerErrorChallengeAndTheServersText) {
  orvtest::ScriptedServer server;
  server.Send("220 mail.orv.test ESMTP\r\n").ExpectLine().Send("250-mail.orv.test\r\n250 AUTH OAUTHBEARER\r\n");
  server.ExpectLine().Send("334 " + Base64Of(R"({"status":"invalid_token"})") + "\r\n");
  server.ExpectLine().Send("535 5.7.8 token revoked\r\n").ExpectLine().Send("221 bye\r\n").Close();
  server.Start();
  ORV_OAuthToken token{};
  token.from = ORV_OAUTH_TOKEN_TEXT;
  token.value = "tok";
  CSMTPMail mail("127.0.0.1", static_cast<short>(server.Port()), "utf-8");
  mail.SetTimeout(3000);
  mail.SetUserName("ops@orv.test");
  mail.SetAuthMethod(AUTH_OAUTHBEARER);
  mail.SetOAuthToken(&token);
  // The token is given as text, so there is no endpoint to renew it from, and the server's refusal
  // becomes the result.
  EXPECT_EQ(mail.SendMail("from@x.test", "rcpt@x.test", "subject", "body", nullptr, nullptr), ORV_MAIL_REFUSED);
  // The reply joins two server messages: the final 535 line, and in brackets the status taken from
  // the base64 JSON of the earlier 334 challenge.
  EXPECT_STREQ(mail.GetLastReply(), "535 5.7.8 token revoked (status=invalid_token)");
  server.Join();
  const std::vector<std::string> lines = server.Lines();
  ASSERT_GE(lines.size(), 3u);
  // The whole line is pinned, so adding a further field such as host or port to the OAUTHBEARER
  // message would fail here.
  EXPECT_EQ(lines[1], "AUTH OAUTHBEARER " + Base64Of("n,a=ops@orv.test,\x01" "auth=Bearer tok\x01\x01"));
  EXPECT_EQ(lines[2], "AQ==");  // RFC 7628 3.2.3: a single ^A
}

TEST_F(MailOAuthSession, TokenEndpointRefusalSendsNothing) {
  orvtest::LoopbackHttpEndpoint endpoint([](const HttpExchange&) {
    return HttpAnswer{400, R"({"error":"invalid_grant","error_description":"AADSTS70000"})"};
  });
  orvtest::ScriptedServer server;
  server.Send("220 never\r\n").Close();
  server.Start();
  // The cache isn't seeded, and SetUp points it at a fresh directory, so the token has to come
  // from the endpoint.
  const ORV_OAuthToken token = GrantAt(endpoint);
  CSMTPMail mail("127.0.0.1", static_cast<short>(server.Port()), "utf-8");
  mail.SetTimeout(3000);
  mail.SetUserName("ops@orv.test");
  mail.SetAuthMethod(AUTH_OAUTH_AUTO);
  mail.SetOAuthToken(&token);
  EXPECT_EQ(mail.SendMail("from@x.test", "rcpt@x.test", "subject", "body", nullptr, nullptr), ORV_MAIL_TOKEN_REFUSED);
  EXPECT_STREQ(mail.GetLastReply(), "the token endpoint refused: invalid_grant: AADSTS70000");
  // No client is expected, so the server is told to stop waiting before the count is read; the
  // "220 never" greeting would go out just to a client that connected.
  server.StopListening();
  EXPECT_EQ(server.Accepted(), 0);
}

}  // namespace

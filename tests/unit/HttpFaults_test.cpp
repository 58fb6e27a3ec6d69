// Faults no real server produces on demand, from scripted peers on loopback: replies cut
// or reset, silence, bodies longer than their Content-Length, endless challenges, SOCKS
// replies in pieces or with refusals, and TLS peers that drop or stay silent.
#include <gtest/gtest.h>

#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "orvnotify/orvnotify.h"
#include "orvnotify/orvnotify_codes.h"
#include "source/util/http/HttpConn.hpp"
#include "source/util/http/HttpRequest.hpp"
#include "source/util/http/HttpResponse.hpp"
#include "source/util/net/OrvSecureHandler.hpp"
#include "source/util/net/OrvSocket.hpp"
#include "source/util/net/OrvSocketS.hpp"
#include "tools/peers/ScriptedServer.hpp"
#include "tools/peers/TlsTestCA.hpp"

namespace {

const char kOk[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

CHttpRequest Get(uint16_t port, const char* path = "x") {
  CHttpRequest request;
  request.setURL("127.0.0.1", path, port, "http");
  return request;
}

size_t Count(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

CHttpRequest Post(uint16_t port) {
  CHttpRequest request = Get(port);
  request.setMethod("POST");
  request.setPostData("event=1", 7);
  return request;
}

// A request written whole to a fresh connection may have been processed, whatever
// happens next: it is never sent again, however large the reconnect budget.
TEST(HttpFaults, RequestOnAFreshConnectionIsWrittenOnce) {
  struct Case {
    const char* name;
    std::function<void(orvtest::ScriptedServer&)> after;  // what the server does after reading it
    int expected;
  };
  const Case cases[] = {
      {"closes", [](orvtest::ScriptedServer& s) { s.Close(); }, CHttpConn::CONN_NO_EXCHANGE},
      {"resets", [](orvtest::ScriptedServer& s) { s.Reset(); }, CHttpConn::CONN_NO_EXCHANGE},
      {"stays silent", [](orvtest::ScriptedServer& s) { s.Pause(2500).Close(); }, CHttpConn::CONN_TIMEOUT},
      {"answers half a status line", [](orvtest::ScriptedServer& s) { s.Send("HTTP/1.1 20").Close(); },
       CHttpConn::CONN_NO_EXCHANGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orvtest::ScriptedServer server;
    server.ExpectUntil("event=1");
    c.after(server);
    server.Start();
    {
      CHttpConn conn;
      conn.setRetries(3);
      conn.setTimeout(1000);
      CHttpRequest request = Post(server.Port());
      CHttpResponse response;
      EXPECT_EQ(conn.sendRequest(request, response), c.expected);
    }
    server.Join();
    EXPECT_EQ(server.Accepted(), 1);
    EXPECT_FALSE(server.ConnectionWaiting());
    EXPECT_EQ(Count(server.Received(), "POST "), 1u);
  }
}

// A kept-alive connection that the server closed before answering: the request goes
// once more on a new connection, and only once.
// Each way an answer can be malformed has its own code and meaning; an answer cut short
// is not malformed and keeps the code of an exchange that failed.
TEST(HttpFaults, MalformedAnswersHaveTheirOwnCodes) {
  const std::string head = "HTTP/1.1 200 OK\r\n";
  const std::string chunked = head + "Transfer-Encoding: chunked\r\n\r\n";
  std::string manyLines = head;
  for (int i = 0; i < 300; ++i) manyLines += "X-Line-" + std::to_string(i) + ": v\r\n";
  struct Case {
    const char* name;
    std::string reply;
    int code;
  };
  const Case cases[] = {
      {"status not a number", "HTTP/1.1 abc OK\r\nContent-Length: 0\r\n\r\n", ORV_WEB_BAD_STATUS_LINE},
      {"four-digit status", "HTTP/1.1 2000 OK\r\nContent-Length: 0\r\n\r\n", ORV_WEB_BAD_STATUS_LINE},
      {"not HTTP at all", "SSH-2.0-OpenSSH_9.2\r\n\r\n", ORV_WEB_BAD_STATUS_LINE},
      {"status line over 8192 bytes", "HTTP/1.1 200 " + std::string(9000, 'x') + "\r\n\r\n", ORV_WEB_BAD_STATUS_LINE},
      {"chunk size not hex", chunked + "zz\r\nabc\r\n0\r\n\r\n", ORV_WEB_BAD_CHUNK},
      {"chunk size empty", chunked + "\r\nabc\r\n0\r\n\r\n", ORV_WEB_BAD_CHUNK},
      {"chunk size over 2^31", chunked + "100000000\r\n", ORV_WEB_BAD_CHUNK},
      {"chunk data longer than its size", chunked + "3\r\nabcd\r\n0\r\n\r\n", ORV_WEB_BAD_CHUNK},
      {"Content-Length not a number", head + "Content-Length: abc\r\n\r\n", ORV_WEB_BAD_CONTENT_LENGTH},
      {"Content-Length negative", head + "Content-Length: -1\r\n\r\n", ORV_WEB_BAD_CONTENT_LENGTH},
      {"Content-Length conflicting", head + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nok",
       ORV_WEB_BAD_CONTENT_LENGTH},
      {"Content-Length over 2^31", head + "Content-Length: 99999999999\r\n\r\n", ORV_WEB_BAD_CONTENT_LENGTH},
      {"Content-Length over the wire limit", head + "Content-Length: 17000000\r\n\r\n", ORV_WEB_BAD_CONTENT_LENGTH},
      {"header line over 8192 bytes", head + "X-Long: " + std::string(9000, 'a') + "\r\n\r\n",
       ORV_WEB_HEADER_TOO_LONG},
      {"more than 256 header lines", manyLines + "\r\n", ORV_WEB_HEADER_TOO_LONG},
      {"trailer line over 8192 bytes", chunked + "2\r\nok\r\n0\r\nX-T: " + std::string(9000, 't') + "\r\n\r\n",
       ORV_WEB_HEADER_TOO_LONG},
      {"header line without a colon", head + "NoColonHere\r\nContent-Length: 0\r\n\r\n", ORV_WEB_BAD_HEADER},
      {"cut in the status line", "HTTP/1.1 20", ORV_WEB_NO_EXCHANGE},
      {"cut in the body", head + "Content-Length: 10\r\n\r\nabc", ORV_WEB_NO_EXCHANGE},
      {"cut in a chunk", chunked + "a\r\nabc", ORV_WEB_NO_EXCHANGE},
  };
  std::set<std::string> meanings;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orvtest::ScriptedServer server;
    server.ExpectUntil("\r\n\r\n").Send(c.reply).Close();
    server.Start();
    char body[256];
    int length = sizeof body;
    const int code = WebNotify("127.0.0.1", server.Port(), 0, WEB_METHOD_GET, "x", 0, nullptr, 0, nullptr, nullptr,
                               nullptr, nullptr, body, &length, nullptr, nullptr, 0, 5);
    server.Join();
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(server.Received().rfind("GET /x HTTP/1.1\r\n", 0), 0u) << server.Received();
    meanings.insert(ORVNotifyResultText(code));
  }
  EXPECT_EQ(meanings.size(), 6u);  // five malformations and the cut exchange
}

TEST(HttpFaults, KeptAliveConnectionClosedUnansweredIsResentOnce) {
  for (bool secondAnswers : {true, false}) {
    SCOPED_TRACE(secondAnswers ? "the new connection answers" : "the new connection closes too");
    orvtest::ScriptedServer server;
    int connection = 0;
    server.ExpectUntil("event=1").Do([&](int fd) {
      if (connection++ == 0 || secondAnswers)
        (void)::send(fd, kOk, sizeof kOk - 1, MSG_NOSIGNAL);
      else
        ::shutdown(fd, SHUT_RDWR);  // closed unanswered again
    });
    server.ExpectUntil("event=1").Close().Connections(2);
    server.Start();
    {
      CHttpConn conn;
      conn.setRetries(3);
      conn.setTimeout(3000);
      CHttpRequest first = Post(server.Port());
      CHttpResponse response;
      ASSERT_EQ(conn.sendRequest(first, response), 0);
      ASSERT_TRUE(conn.isConnected());
      CHttpRequest second = Post(server.Port());
      CHttpResponse again;
      EXPECT_EQ(conn.sendRequest(second, again), secondAnswers ? 0 : CHttpConn::CONN_NO_EXCHANGE);
    }
    server.Join();
    EXPECT_EQ(server.Accepted(), 2);
    EXPECT_EQ(Count(server.Received(), "POST "), 3u);  // the first, the second and its one resend
  }
}

TEST(HttpFaults, SilenceEndsWithinTheTimeout) {
  orvtest::ScriptedServer server;
  server.ExpectUntil("\r\n\r\n").Pause(2500).Close();
  server.Start();
  CHttpConn conn;
  conn.setTimeout(1000);
  CHttpRequest request = Get(server.Port());
  CHttpResponse response;
  EXPECT_EQ(conn.sendRequest(request, response), CHttpConn::CONN_TIMEOUT);
  server.Join();
}

TEST(HttpFaults, BodyLongerThanItsLengthIsCutAndTheNextRequestReconnects) {
  orvtest::ScriptedServer server;
  server.ExpectUntil("\r\n\r\n")
      .Send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcGARBAGE")
      .ExpectUntil("\r\n\r\n")
      .Close();
  server.Start();
  CHttpConn conn;
  conn.setTimeout(3000);
  CHttpRequest request = Get(server.Port());
  CHttpResponse response;
  ASSERT_EQ(conn.sendRequest(request, response), 0);
  const char* body;
  int length;
  ASSERT_TRUE(response.getBody(body, length));
  EXPECT_EQ(std::string(body, static_cast<size_t>(length)), "abc");
  // The surplus is no status line: the next exchange fails rather than trusting it.
  CHttpRequest next = Get(server.Port());
  EXPECT_NE(conn.sendRequest(next, response), 0);
  server.Join();
}

TEST(HttpFaults, EndlessChallengesAreBounded) {
  // One connection that keeps answering the bare NTLM challenge (keep-alive): the
  // client gives up after its bound of rounds (8 answers, 9 requests).
  orvtest::ScriptedServer endless;
  for (int i = 0; i < 9; ++i)
    endless.ExpectUntil("\r\n\r\n").Send("HTTP/1.1 401 No\r\nWWW-Authenticate: NTLM\r\nContent-Length: 0\r\n\r\n");
  endless.Start();
  CHttpConn conn;
  conn.setTimeout(3000);
  conn.setServerCredentials("u", "p");
  CHttpRequest request = Get(endless.Port());
  CHttpResponse response;
  EXPECT_EQ(conn.sendRequest(request, response), CHttpConn::CONN_SERVER_AUTH);
  endless.Join();
  std::string received = endless.Received();
  size_t requests = 0;
  for (size_t at = received.find("GET /x "); at != std::string::npos; at = received.find("GET /x ", at + 1)) ++requests;
  EXPECT_EQ(requests, 9u);
}

TEST(HttpFaults, BasicRetriedOnceThenRefused) {
  orvtest::ScriptedServer server;
  const char challenge[] = "HTTP/1.1 401 No\r\nWWW-Authenticate: Basic realm=\"r\"\r\nContent-Length: 0\r\n\r\n";
  server.ExpectUntil("\r\n\r\n").Send(challenge).ExpectUntil("\r\n\r\n").Send(challenge);
  server.Start();
  CHttpConn conn;
  conn.setTimeout(3000);
  conn.setServerCredentials("u", "p");
  CHttpRequest request = Get(server.Port());
  CHttpResponse response;
  EXPECT_EQ(conn.sendRequest(request, response), CHttpConn::CONN_SERVER_AUTH);
  server.Join();
  std::string received = server.Received();
  EXPECT_EQ(received.find("Authorization"), received.rfind("Authorization"));
  EXPECT_NE(received.find("Authorization: Basic dTpw\r\n"), std::string::npos);
  // Without a user there is no retry at all.
  orvtest::ScriptedServer once;
  once.ExpectUntil("\r\n\r\n").Send(challenge);
  once.Start();
  CHttpConn anonymous;
  CHttpRequest r2 = Get(once.Port());
  EXPECT_EQ(anonymous.sendRequest(r2, response), CHttpConn::CONN_SERVER_AUTH);
  once.Join();
}

TEST(HttpFaults, ProxyChallengeFromTheServerGetsNoProxyCredentials) {
  orvtest::ScriptedServer server;
  server.ExpectUntil("\r\n\r\n").Send("HTTP/1.1 407 No\r\nProxy-Authenticate: Basic realm=\"r\"\r\nContent-Length: 0\r\n\r\n");
  server.Start();
  CHttpConn conn;
  conn.setProxyCredentials("proxyuser", "secret");
  CHttpRequest request = Get(server.Port());
  CHttpResponse response;
  EXPECT_EQ(conn.sendRequest(request, response), CHttpConn::CONN_PROXY_AUTH);
  server.Join();
  EXPECT_EQ(server.Received().find("Proxy-Authorization"), std::string::npos);
}

OrvSocket* Socks(int version, uint16_t port, const char* user = nullptr, const char* password = nullptr) {
  OrvSocket* s = OrvSocket::CreateInstance(version, "127.0.0.1", port, user, password);
  s->PrepareAddressInfo("127.0.0.1", port);
  s->create(s->preparedFamily(), 0, 1, nullptr);
  s->setTimeOut(3000);
  return s;
}

TEST(SocksFaults, RepliesInPiecesAreRead) {
  orvtest::ScriptedServer v5;
  v5.ExpectBytes(3).SendInPieces(std::string("\x05\x00", 2), 1, 50).ExpectBytes(10)
      .SendInPieces(std::string("\x05\x00\x00\x01\x7f\x00\x00\x01\x1f\x90", 10), 3, 50);
  v5.Start();
  OrvSocket* s = Socks(5, v5.Port(), "", "");
  EXPECT_TRUE(s->connect("127.0.0.1", 8080, 0));
  v5.Join();
  // CONNECT 127.0.0.1:8080 with no authentication.
  EXPECT_EQ(v5.Received(), std::string("\x05\x01\x00\x05\x01\x00\x01\x7f\x00\x00\x01\x1f\x90", 13));
  s->release();
  orvtest::ScriptedServer v4;
  v4.ExpectBytes(9).SendInPieces(std::string("\x00\x5a\x00\x00\x00\x00\x00\x00", 8), 4, 100);
  v4.Start();
  OrvSocket* s4 = Socks(4, v4.Port());
  EXPECT_TRUE(s4->connect("127.0.0.1", 80, 0));
  v4.Join();
  EXPECT_EQ(v4.Received(), std::string("\x04\x01\x00\x50\x7f\x00\x00\x01\x00", 9));
  s4->release();
}

// A proxy that drips its replies: each read keeps its one time-out (so the handshake
// ends within its reads times the time-out), and a deadline ends the whole of it sooner.
TEST(SocksFaults, DrippingProxyEndsWithinItsBound) {
  using Clock = std::chrono::steady_clock;
  const std::string login = std::string("\x05\x02", 2);
  const std::string granted = std::string("\x01\x00", 2) + std::string("\x05\x00\x00\x01\x7f\x00\x00\x01\x1f\x90", 10);
  struct Case {
    const char* name;
    int timeoutMs;
    int deadlineMs;  // 0: none
    int boundMs;     // connect and four reads (method, login, head, rest) of the time-out, or the deadline
  };
  const Case cases[] = {
      {"each read longer than its time-out", 300, 0, 5 * 300},
      {"every read in time, the whole past the deadline", 5000, 800, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orvtest::ScriptedServer proxy;
    proxy.ExpectBytes(3).SendInPieces(login + granted, 1, 200);
    proxy.Start();
    OrvSocket* s = Socks(5, proxy.Port(), "user", "secret");
    s->setTimeOut(c.timeoutMs);
    if (c.deadlineMs > 0) s->setDeadline(Deadline::In(c.deadlineMs));
    auto start = Clock::now();
    EXPECT_FALSE(s->connect("127.0.0.1", 8080, 0));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(c.boundMs + 1500));
    s->release();
    proxy.Join();
  }
}

TEST(SocksFaults, RefusalsAndTheirCodes) {
  struct {
    int version;
    std::string reply;
    int internal;
  } cases[] = {{5, std::string("\x05\xff", 2), OrvSocket::ERR_PROXY_NO_METHOD},
               {4, std::string("\x00\x5b\0\0\0\0\0\0", 8), OrvSocket::ERR_PROXY_GENERAL},
               {5, std::string("\x05\x00\x05\x05\x00\x01\0\0\0\0\0\0", 12), OrvSocket::ERR_PROXY_REFUSED}};
  for (const auto& c : cases) {
    orvtest::ScriptedServer server;
    server.ExpectBytes(c.version == 5 ? 3 : 9).Send(c.reply).Pause(200).Close();
    server.Start();
    OrvSocket* s = Socks(c.version, server.Port(), c.version == 5 ? "" : nullptr, "");
    EXPECT_FALSE(s->connect("127.0.0.1", 80, 0));
    EXPECT_EQ(s->internalError(), c.internal);
    EXPECT_EQ(s->LastError(), ORV_SOCK_PROXY_FAILED);
    char b[4];
    EXPECT_EQ(s->send(b, 4, false, 0), 0);  // nothing goes through an unbuilt tunnel
    EXPECT_EQ(s->internalError(), -52);
    server.Join();
    s->release();
  }
  // Method 2 asked for while the password is empty: no credentials are sent.
  orvtest::ScriptedServer login;
  login.ExpectBytes(3).Send(std::string("\x05\x02", 2)).Pause(200).Close();
  login.Start();
  OrvSocket* s = Socks(5, login.Port(), "user", "");
  EXPECT_FALSE(s->connect("127.0.0.1", 80, 0));
  login.Join();
  EXPECT_EQ(login.Received().size(), 3u);
  s->release();
  OrvSocket* unresolved = Socks(5, 1, "", "");
  EXPECT_FALSE(unresolved->connect("no-such-host.invalid", 80, 0));
  EXPECT_EQ(unresolved->LastError(), ORV_SOCK_UNRESOLVED);
  unresolved->release();
}

TEST(SocksFaults, CloneKeepsProxyAndCredentials) {
  OrvSocket* s = OrvSocket::CreateInstance(5, "127.0.0.1", 1080, "u", "p");
  s->setTimeOut(5000);
  OrvSocket* copy = OrvSocket::CreateInstance(s);
  auto* socks = dynamic_cast<OrvSocketS*>(copy);
  ASSERT_NE(socks, nullptr);
  EXPECT_EQ(socks->version(), 5);
  EXPECT_EQ(copy->getTimeOut(), 5000);
  EXPECT_FALSE(socks->isProxyConnected());
  copy->release();
  s->release();
}

TEST(TlsFaults, DropDuringHandshakeAndSilentRead) {
  orvtest::ScriptedServer drop;
  drop.ExpectBytes(5).Close();
  drop.Start();
  OrvSocket* s = OrvSocket::CreateInstance(0, nullptr, 0, nullptr, nullptr);
  s->PrepareAddressInfo("127.0.0.1", drop.Port());
  s->create(s->preparedFamily(), 0, 1, nullptr);
  s->setTimeOut(3000);
  ASSERT_TRUE(s->connect("127.0.0.1", drop.Port(), 0));
  EXPECT_FALSE(s->startTLS("127.0.0.1"));
  EXPECT_EQ(s->internalError(), -18);
  drop.Join();
  s->release();
  // A session over an unconnected socket is never made.
  TlsFailure failure;
  EXPECT_EQ(OrvSecureHandler::Start(-1, net::TlsSettings(), "x", 0, Deadline(), &failure), nullptr);
  EXPECT_EQ(failure.code, -18);
  // A silent peer: the handshake gives up within the time-out instead of waiting forever.
  orvtest::ScriptedServer silent;
  silent.Pause(3000).Close();
  silent.Start();
  OrvSocket* q = OrvSocket::CreateInstance(0, nullptr, 0, nullptr, nullptr);
  q->PrepareAddressInfo("127.0.0.1", silent.Port());
  q->create(q->preparedFamily(), 0, 1, nullptr);
  q->setTimeOut(1000);
  ASSERT_TRUE(q->connect("127.0.0.1", silent.Port(), 0));
  EXPECT_FALSE(q->startTLS("127.0.0.1"));
  EXPECT_EQ(q->internalError(), OrvSocket::ERR_TIMEOUT);
  silent.Join();
  q->release();
}

// The server completes the handshake, then resets the connection: writes into it fail
// without SIGPIPE, close_notify too.
TEST(TlsFaults, WritesAfterAResetFailWithoutSignal) {
  // SIGPIPE as a host that never touched it has it: by default it ends the process.
  struct sigaction defaults{}, previous{};
  defaults.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &defaults, &previous);
  orvtest::TlsTestCA ca;
  bool handshake = false;
  orvtest::ScriptedServer server;
  server.Do([&](int fd) {
    SSL* ssl = SSL_new(ca.Server(orvtest::TlsTestCA::kGood));
    SSL_set_fd(ssl, fd);
    handshake = SSL_accept(ssl) == 1;
    SSL_free(ssl);
  }).Reset();
  server.Start();
  OrvSocket* s = OrvSocket::CreateInstance(0, nullptr, 0, nullptr, nullptr);
  s->PrepareAddressInfo("127.0.0.1", server.Port());
  s->create(s->preparedFamily(), 0, 1, nullptr);
  s->setTimeOut(3000);
  ASSERT_TRUE(s->connect("127.0.0.1", server.Port(), 0));
  net::TlsSettings tls;
  tls.cacert = ca.CaFile();
  ASSERT_TRUE(s->startTLS("localhost", tls)) << s->tlsFailure();
  server.Join();
  EXPECT_TRUE(handshake);
  // Wait (bounded) until the reset has arrived, then write into it more than once.
  pollfd p{s->handle(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 3000), 1);
  std::string request(4096, 'r');
  int last = 0;
  for (int i = 0; i < 4; ++i) last = s->send(request.data(), static_cast<int>(request.size()), true, 0);
  EXPECT_LT(last, static_cast<int>(request.size()));
  s->close();  // close_notify into the reset socket: no signal either
  s->release();
  sigaction(SIGPIPE, &previous, nullptr);
}

}  // namespace

// CHttpConn against real servers: apache2 (pages, CGI, redirects, proxy,
// TLS vhosts), squid, dante and microsocks.
// peers: apache2 squid dante microsocks
#include "source/util/http/HttpConn.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "source/util/http/HttpRequest.hpp"
#include "source/util/http/HttpResponse.hpp"
#include "source/util/net/OrvSocket.hpp"
#include "source/util/net/TlsSettings.hpp"
#include "orvnotify/orvnotify_codes.h"
#include "support/TestEnv.hpp"

namespace {

// Exercises the HTTP and HTTPS connection classes against real servers whose ports come from the
// running peers. The small helpers build a request, copy out a body, and read apache's access log,
// which serves as an independent witness of how many requests arrived and from which client ports.
// Tests that count log lines take LogSize before sending, send requests whose paths went through
// Logged, and then look at LogPortsSince. The cases go from plain requests through redirects and
// proxies to certificates and connection failures.
int Port(const char* peer, const char* name = "port") { return std::stoi(orvtest::PeerValue(peer, name)); }

// The string is built from the length and not from a terminator, so zero bytes would survive. When
// getBody reports false the result is empty.
std::string Body(const CHttpResponse& r) {
  const char* data = nullptr;
  int length = 0;
  return r.getBody(data, length) ? std::string(data, static_cast<size_t>(length)) : std::string();
}

CHttpRequest Get(const char* host, const char* path, int port) {
  CHttpRequest request;
  request.setURL(host, path, port, "http");
  return request;
}

// Other test programs use the same server at the same time: the requests whose log lines
// a test counts carry this program's tag in their query, and only tagged lines count.
const std::string& LogTag() {
  static const std::string tag = "orvlog=" + std::to_string(getpid());
  return tag;
}
// The tag is added as the whole query, so the path passed in must not have a query of its own.
std::string Logged(const char* path) { return std::string(path) + "?" + LogTag(); }

// Remote ports of this program's apache access log lines added since `from`.
std::vector<std::string> LogPortsSince(size_t from) {
  std::string log = orvtest::ReadFile(orvtest::PeerValue("apache2", "access_log"));
  std::vector<std::string> ports;
  // The start is limited to the log's size because substr throws when it begins past the end,
  // which could happen if the log became shorter.
  std::istringstream in(log.substr(from < log.size() ? from : log.size()));
  // The space after the tag ends the number, so process 123 does not count lines of process 1234.
  // The first word of a log line is the client's port.
  for (std::string line; std::getline(in, line);)
    if (line.find(LogTag() + " ") != std::string::npos) ports.push_back(line.substr(0, line.find(' ')));
  return ports;
}
// The size is a byte offset into the log; what is appended later starts there.
size_t LogSize() { return orvtest::ReadFile(orvtest::PeerValue("apache2", "access_log")).size(); }

TEST(HttpConnApache, GetPageAndHostWithPort) {
  CHttpConn conn;
  CHttpRequest request = Get("127.0.0.1", "cgi-bin/echo.cgi", Port("apache2"));
  CHttpResponse response;
  ASSERT_EQ(conn.sendRequest(request, response), 0);
  EXPECT_EQ(response.getStatus(), 200);
  // The script returns the Host header it received, which must include the port.
  EXPECT_NE(Body(response).find("host=127.0.0.1:18080\n"), std::string::npos) << Body(response);
}

TEST(HttpConnApache, KeepAliveReusesOneConnectionAndCloseOpensAnother) {
  // One connection object serves both loops; a new one for each request would hide whether the
  // connection is reused.
  CHttpConn conn;
  size_t mark = LogSize();
  for (int i = 0; i < 3; ++i) {
    CHttpRequest request = Get("127.0.0.1", Logged("index.html").c_str(), Port("apache2"));
    CHttpResponse response;
    ASSERT_EQ(conn.sendRequest(request, response), 0);
    EXPECT_EQ(Body(response), "hello from apache\n");
    EXPECT_TRUE(conn.isConnected());
  }
  // The server may write its log after the client already has the reply, so the lines are waited
  // for.
  ASSERT_TRUE(orvtest::WaitUntil([&] { return LogPortsSince(mark).size() == 3; }));
  auto ports = LogPortsSince(mark);
  // Equal client ports mean that the requests came over the same TCP connection.
  EXPECT_EQ(ports[0], ports[1]);
  EXPECT_EQ(ports[1], ports[2]);
  // A response that ends the connection (HTTP/1.0, read until close) is followed by a new one.
  mark = LogSize();
  for (int i = 0; i < 2; ++i) {
    CHttpRequest request = Get("127.0.0.1", Logged("cgi-bin/stream.cgi").c_str(), Port("apache2"));
    CHttpResponse response;
    ASSERT_EQ(conn.sendRequest(request, response), 0);
    EXPECT_NE(Body(response).find("part 5 of the chunked reply"), std::string::npos);
    // The connection must be given up on the client side too, or the next request would go to a
    // socket the server has closed.
    EXPECT_FALSE(response.isKeepAlive());
    EXPECT_FALSE(conn.isConnected());
  }
  ASSERT_TRUE(orvtest::WaitUntil([&] { return LogPortsSince(mark).size() == 2; }));
  ports = LogPortsSince(mark);
  EXPECT_NE(ports[0], ports[1]);
}

TEST(HttpConnApache, ChunkedBodyAndCeiling) {
  CHttpConn conn;
  CHttpRequest request = Get("127.0.0.1", "cgi-bin/chunked.cgi", Port("apache2"));
  CHttpResponse response;
  ASSERT_EQ(conn.sendRequest(request, response), 0);
  EXPECT_TRUE(response.isChunked());
  EXPECT_NE(Body(response).find("part 1 of the chunked reply\npart 2"), std::string::npos);
  CHttpRequest big = Get("127.0.0.1", "big.txt", Port("apache2"));
  ASSERT_EQ(conn.sendRequest(big, response), 0);
  // The body is cut at 65535 bytes, yet the request still counts as successful.
  EXPECT_EQ(response.bodyLength(), 65535);
  // The connection still serves: the rest of the 70000 bytes was read and dropped.
  CHttpRequest after = Get("127.0.0.1", "index.html", Port("apache2"));
  ASSERT_EQ(conn.sendRequest(after, response), 0);
  EXPECT_EQ(Body(response), "hello from apache\n");
}

TEST(HttpConnApache, PostEchoAndRedirects) {
  CHttpConn conn;
  CHttpRequest post = Get("127.0.0.1", "cgi-bin/echo.cgi", Port("apache2"));
  // The length is passed separately: "a=1&b=2" has 7 characters.
  ASSERT_TRUE(post.setPostData("a=1&b=2", 7));
  CHttpResponse response;
  ASSERT_EQ(conn.sendRequest(post, response), 0);
  EXPECT_NE(Body(response).find("method=POST\n"), std::string::npos);
  EXPECT_NE(Body(response).find("body=a=1&b=2\n"), std::string::npos);

  // After a 302 the POST is repeated as a GET and its body is dropped, so the script reports an
  // empty body.
  CHttpRequest r302 = Get("127.0.0.1", "redir/302", Port("apache2"));
  r302.setPostData("xyz", 3);
  ASSERT_EQ(conn.sendRequest(r302, response), 0);
  EXPECT_EQ(response.getStatus(), 200);
  EXPECT_NE(Body(response).find("method=GET\n"), std::string::npos);
  EXPECT_NE(Body(response).find("body=\n"), std::string::npos);

  // A 307 must keep both method and body, so here the same three bytes arrive at the new address.
  CHttpRequest r307 = Get("127.0.0.1", "redir/307", Port("apache2"));
  r307.setPostData("xyz", 3);
  ASSERT_EQ(conn.sendRequest(r307, response), 0);
  EXPECT_NE(Body(response).find("method=POST\n"), std::string::npos);
  EXPECT_NE(Body(response).find("body=xyz\n"), std::string::npos);

  CHttpRequest r301 = Get("127.0.0.1", "redir/301", Port("apache2"));
  ASSERT_EQ(conn.sendRequest(r301, response), 0);
  EXPECT_EQ(Body(response), "hello from apache\n");
}

TEST(HttpConnApache, RedirectChainsAreBounded) {
  CHttpConn conn;
  // The tag has to survive each redirect for the count below to work, since untagged lines are
  // left out.
  CHttpRequest loop = Get("127.0.0.1", Logged("redir/loop/1").c_str(), Port("apache2"));
  CHttpResponse response;
  size_t mark = LogSize();
  // Reaching the limit is not an error for the caller: the result is 0, and the status shows that
  // a redirect was left over.
  EXPECT_EQ(conn.sendRequest(loop, response), 0);
  EXPECT_EQ(response.getStatus(), 302);  // the last redirect is left unfollowed
  // The wait accepts more than 21 lines so that the exact comparison after it can report a surplus
  // instead of a timeout.
  ASSERT_TRUE(orvtest::WaitUntil([&] { return LogPortsSince(mark).size() >= 21; }));
  EXPECT_EQ(LogPortsSince(mark).size(), 21u);  // the request and 20 redirects
}

TEST(HttpConnApache, ProxyAbsoluteFormAndBasic407) {
  // The same expectations hold for two different proxies, apache's own and squid.
  for (int port : {Port("apache2", "proxy_port"), Port("squid")}) {
    CHttpConn conn;
    conn.setHttpProxy(true);
    conn.setProxy("127.0.0.1", port);
    CHttpRequest request = Get("127.0.0.1", "cgi-bin/echo.cgi", Port("apache2"));
    CHttpResponse response;
    ASSERT_EQ(conn.sendRequest(request, response), 0) << port;
    EXPECT_EQ(response.getStatus(), 200);
    // The request text is read after sending, when it has the form meant for a proxy, with the
    // full address in the first line. Searching backwards from position 0 can match only at the
    // start, so this tests a prefix.
    EXPECT_EQ(std::string(request.toText()).rfind("GET http://127.0.0.1:18080/cgi-bin/echo.cgi HTTP/1.1\r\n", 0), 0u);
    // Towards a proxy this header takes the place of Connection; both together would be wrong.
    EXPECT_TRUE(request.hasHeader("Proxy-Connection"));
    EXPECT_FALSE(request.hasHeader("Connection"));
  }
}

TEST(HttpConnSocks, EveryProxyReachesApache) {
  // Kind 4 is SOCKS4 and kind 5 is SOCKS5. Empty credentials go to the ports without a login,
  // filled ones to the login ports.
  struct {
    int kind;
    const char* peer;
    const char* portName;
    const char* user;
    const char* password;
  } cases[] = {{4, "dante", "port", nullptr, nullptr},
               {5, "dante", "port", "", ""},
               {5, "dante", "login_port", "orvsocks", "orvsocks-pw"},
               {5, "microsocks", "port", "", ""},
               {5, "microsocks", "login_port", "orvms", "orvms-pw"}};
  for (const auto& c : cases) {
    CHttpConn conn;
    conn.setProxyKind(c.kind);
    conn.setProxy("127.0.0.1", Port(c.peer, c.portName));
    // The SOCKS4 row has null pointers, which are turned into empty strings before the call.
    conn.setProxyCredentials(c.user ? c.user : "", c.password ? c.password : "");
    CHttpRequest request = Get("127.0.0.1", "index.html", Port("apache2"));
    CHttpResponse response;
    // A non-fatal check lets the remaining proxies run after one fails, and the message tells
    // which row it was.
    EXPECT_EQ(conn.sendRequest(request, response), 0) << c.peer << " " << c.portName << " kind " << c.kind;
    EXPECT_EQ(Body(response), "hello from apache\n");
  }
}

// A refused login is the proxy's refusal (exit status 7, not retried); a proxy that wants a
// method we did not offer has failed us.
TEST(HttpConnSocks, RefusedLoginsAndMethods) {
  struct {
    const char* peer;
    const char* portName;
    const char* user;
    const char* password;
    int code;
  } cases[] = {{"dante", "login_port", "orvsocks", "wrong", ORV_SOCK_PROXY_AUTH},
               // only "username" offered: no method in common
               {"dante", "login_port", "", "", ORV_SOCK_PROXY_FAILED},
               {"microsocks", "login_port", "orvms", "wrong", ORV_SOCK_PROXY_AUTH}};
  for (const auto& c : cases) {
    CHttpConn conn;
    conn.setProxyKind(5);
    conn.setProxy("127.0.0.1", Port(c.peer, c.portName));
    conn.setProxyCredentials(c.user, c.password);
    CHttpRequest request = Get("127.0.0.1", "index.html", Port("apache2"));
    CHttpResponse response;
    EXPECT_EQ(conn.sendRequest(request, response), c.code) << c.peer << " " << c.user;
  }
}

class HttpsApache : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test servers' certificates come from a private CA, so the client has to be told about
    // it. The variable is process-wide and is cleared after each test.
    setenv("ORVNOTIFY_CA_FILE", (orvtest::PeerDir("apache2") + "/ca.pem").c_str(), 1);
  }
  void TearDown() override { unsetenv("ORVNOTIFY_CA_FILE"); }
  static CHttpRequest Secure(const char* host, int port) {
    CHttpRequest request;
    // The path is tagged, so a request that gets through to apache can be found in its log.
    request.setURL(host, Logged("cgi-bin/echo.cgi").c_str(), port, "https");
    return request;
  }
};

TEST_F(HttpsApache, GoodCertificateByNameAndAddress) {
  for (const char* host : {"localhost", "127.0.0.1"}) {
    CHttpConn conn;
    CHttpRequest request = Secure(host, Port("apache2", "tls_port"));
    CHttpResponse response;
    ASSERT_EQ(conn.handleRequest(request, response), 0) << host;
    EXPECT_EQ(response.getStatus(), 200);
    EXPECT_NE(Body(response).find("method=GET"), std::string::npos);
  }
}

TEST_F(HttpsApache, BadCertificatesFailBeforeTheRequest) {
  size_t mark = LogSize();
  for (const char* portName : {"selfsigned_port", "expired_port", "otherhost_port"}) {
    CHttpConn conn;
    CHttpRequest request = Secure("localhost", Port("apache2", portName));
    CHttpResponse response;
    EXPECT_EQ(conn.handleRequest(request, response), CHttpConn::CONN_TLS_FAILED) << portName;
  }
  // Without the test CA the good certificate is refused as well.
  unsetenv("ORVNOTIFY_CA_FILE");
  CHttpConn conn;
  CHttpRequest request = Secure("localhost", Port("apache2", "tls_port"));
  CHttpResponse response;
  EXPECT_EQ(conn.handleRequest(request, response), CHttpConn::CONN_TLS_FAILED);
  // None of them got as far as a request line.
  sleep(1);
  EXPECT_TRUE(LogPortsSince(mark).empty());
}

// Mutual TLS against apache's SSLVerifyClient vhost: the client certificate of the TLS
// settings (cert and key as PEM files) opens it; one from a CA it does not trust, or none,
// does not get an answer.
TEST_F(HttpsApache, AClientCertificateFromTheSettings) {
  const std::string dir = orvtest::PeerDir("apache2");
  struct Case {
    const char* name;
    const char* cert;  // "" for none
    bool answered;
  } cases[] = {{"the test CA's", "client", true}, {"another CA's", "otherclient", false}, {"none", "", false}};
  for (const Case& c : cases) {
    CHttpConn conn;
    net::TlsSettings tls;
    if (*c.cert != '\0') {
      tls.cert = dir + "/" + c.cert + ".pem";
      tls.key = dir + "/" + c.cert + ".key";
    }
    conn.setTls(tls);
    CHttpRequest request = Secure("localhost", Port("apache2", "mtls_port"));
    CHttpResponse response;
    int rc = conn.handleRequest(request, response);
    if (c.answered) {
      EXPECT_EQ(rc, 0) << c.name;
      EXPECT_EQ(response.getStatus(), 200) << c.name;
    } else {
      EXPECT_NE(rc, 0) << c.name;
    }
  }
}

// RFC 1928 lets a SOCKS 5 target be an IPv6 address: microsocks carries the connection to
// apache on ::1, and the certificate is checked against that address.
TEST_F(HttpsApache, Socks5CarriesAnIPv6Target) {
  CHttpConn conn;
  conn.setProxyKind(OrvSocket::KIND_SOCKS5);
  conn.setProxy("127.0.0.1", Port("microsocks"));
  conn.setProxyCredentials("", "");
  CHttpRequest request = Secure("::1", Port("apache2", "tls_port"));
  CHttpResponse response;
  ASSERT_EQ(conn.handleRequest(request, response), 0);
  EXPECT_EQ(response.getStatus(), 200);
  EXPECT_NE(Body(response).find("method=GET"), std::string::npos);
}

TEST_F(HttpsApache, TunnelThroughProxies) {
  for (int port : {Port("apache2", "proxy_port"), Port("squid")}) {
    CHttpConn conn;
    conn.setHttpProxy(true);
    conn.setProxy("127.0.0.1", port);
    CHttpRequest request = Secure("localhost", Port("apache2", "tls_port"));
    CHttpResponse response;
    ASSERT_EQ(conn.handleRequest(request, response), 0) << port;
    EXPECT_EQ(response.getStatus(), 200);
  }
  // The proxy refuses CONNECT to a port it does not allow.
  CHttpConn conn;
  conn.setHttpProxy(true);
  conn.setProxy("127.0.0.1", Port("apache2", "proxy_port"));
  CHttpRequest request = Secure("localhost", Port("apache2"));
  CHttpResponse response;
  EXPECT_NE(conn.handleRequest(request, response), 0);
}

TEST(HttpConnFailures, RefusedAndUnresolved) {
  CHttpConn conn;
  CHttpRequest request = Get("127.0.0.1", "x", 1);  // nothing listens on port 1
  CHttpResponse response;
  int r = conn.sendRequest(request, response);
  // The same refused port gives different codes: a direct connection reports the socket error,
  // while a proxy that cannot be reached reports CONN_PROXY_FAILED. A caller can thus tell which
  // of the two hosts failed.
  EXPECT_EQ(r, ORV_SOCK_CONNECT_FAILED);
  CHttpConn proxy;
  proxy.setHttpProxy(true);
  proxy.setProxy("127.0.0.1", 1);
  EXPECT_EQ(proxy.sendRequest(request, response), CHttpConn::CONN_PROXY_FAILED);
  CHttpConn unresolved;
  // Names under .invalid are reserved and do not resolve, so the failure does not depend on the
  // network.
  CHttpRequest nowhere = Get("no-such-host.invalid", "x", 80);
  // The lookup fails, and the connect says so.
  EXPECT_EQ(unresolved.sendRequest(nowhere, response), ORV_SOCK_UNRESOLVED);
}

}  // namespace

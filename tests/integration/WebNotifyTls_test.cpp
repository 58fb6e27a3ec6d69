// Web notifications over TLS against apache's TLS vhosts (good, self-signed, expired,
// another host's certificate), directly, through squid's and apache's CONNECT and through
// dante (SOCKS 4 and 5); the URL export with [IPv6] hosts; redirects between http and
// https; Secure cookies and credentials that must not fall back to plain http.
// peers: apache2 squid dante
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "orvnotify/orvnotify.hpp"
#include "tools/peers/ScriptedServer.hpp"
#include "support/TestEnv.hpp"

namespace {

// std::stoi throws when the peer's value does not start with a number, so a peer that publishes no
// such port fails the test here instead of yielding port 0.
unsigned short Port(const char* peer, const char* name = "port") {
  return static_cast<unsigned short>(std::stoi(orvtest::PeerValue(peer, name)));
}

struct Result {
  int code;
  std::string body;
};

// proxyPeer decides whether a proxy port is looked up; the port name is a key of that peer's
// values, not a number. An empty Route {} is type 0 with null pointers, which Notify sends without
// a lookup.
struct Route {
  int proxyType;
  const char* proxyPeer;  // null: direct
  const char* proxyPortName;
  const char* proxyUser;
  const char* proxyPassword;
};

// Sends one GET along the route with a time-out of 5 seconds. The proxy port is read only when
// proxyPeer is set, since a direct route has no port name to look up.
Result Notify(const char* host, unsigned short port, int flags, const char* path, const Route& route = {},
              const char* user = nullptr, const char* password = nullptr) {
  std::string buffer(8192, '\0');
  int length = static_cast<int>(buffer.size());
  unsigned short proxyPort = route.proxyPeer != nullptr ? Port(route.proxyPeer, route.proxyPortName) : 0;
  int code = WebNotify(host, port, flags, WEB_METHOD_GET, path, route.proxyType, "127.0.0.1", proxyPort,
                       route.proxyUser, route.proxyPassword, user, password, &buffer[0], &length, nullptr, nullptr, 0,
                       5);
  // The buffer starts as 8192 zero bytes, and going through c_str() cuts it at the first one, so
  // the tests compare only the text and not the padding.
  return {code, std::string(buffer.c_str())};
}

// The same request through the URL export, always direct and without credentials: host, port, path
// and the choice of TLS all come from the URL.
Result NotifyURL(const char* url) {
  std::string buffer(8192, '\0');
  int length = static_cast<int>(buffer.size());
  int code = WebNotifyURL(url, WEB_METHOD_GET, PROXY_NONE, nullptr, 0, nullptr, nullptr, nullptr, nullptr, &buffer[0],
                          &length, nullptr, nullptr, 0, 5);
  return {code, std::string(buffer.c_str())};
}

class WebTls : public ::testing::Test {
 protected:
  // Set again before each test, because some tests remove the variable to show what happens
  // without the test CA.
  void SetUp() override { setenv("ORVNOTIFY_CA_FILE", (orvtest::PeerDir("apache2") + "/ca.pem").c_str(), 1); }
  void TearDown() override { unsetenv("ORVNOTIFY_CA_FILE"); }
};

// The rows with a login use the port that asks for one, so a route that lost its credentials would
// fail there rather than pass unnoticed.
const Route kRoutes[] = {
    {PROXY_NONE, nullptr, nullptr, nullptr, nullptr},
    {PROXY_HTTP, "squid", "port", nullptr, nullptr},
    {PROXY_HTTP, "squid", "auth_port", "orvuser", "orvpass"},
    {PROXY_HTTP, "apache2", "proxy_port", nullptr, nullptr},
    {PROXY_SOCKS4, "dante", "port", nullptr, nullptr},
    {PROXY_SOCKS5, "dante", "login_port", "orvsocks", "orvsocks-pw"},
};

// The port name is part of the label because two squid rows share peer and type and differ only in
// port and auth_port.
std::string RouteName(const Route& r) {
  return std::string(r.proxyPeer != nullptr ? r.proxyPeer : "direct") + "/" + std::to_string(r.proxyType) + "/" +
         (r.proxyPortName != nullptr ? r.proxyPortName : "");
}

TEST_F(WebTls, EveryRouteReachesTheGoodCertificateInsideTls) {
  for (const Route& route : kRoutes) {
    // Six routes with two hosts make twelve requests; the good certificate has to be valid for the
    // name and for the address.
    for (const char* host : {"localhost", "127.0.0.1"}) {
      Result r = Notify(host, Port("apache2", "tls_port"), ORV_WEB_TLS, "cgi-bin/echo.cgi", route);
      ASSERT_EQ(r.code, 0) << RouteName(route) << " " << host << ": " << ORVNotifyResultText(r.code);
      // The CGI reports what apache saw: https=on shows that TLS reached the server itself, and
      // the host line that the destination, not the proxy, was named.
      EXPECT_NE(r.body.find("https=on\n"), std::string::npos) << r.body;
      EXPECT_NE(r.body.find(std::string("host=") + host + ":18443\n"), std::string::npos) << r.body;
    }
  }
}

TEST_F(WebTls, BadCertificatesAreRefusedOnEveryRoute) {
  for (const Route& route : kRoutes) {
    // Six routes with three ports make eighteen refusals, all with the test CA still set, so a
    // missing CA is not what they have in common.
    for (const char* portName : {"selfsigned_port", "expired_port", "otherhost_port"}) {
      EXPECT_EQ(Notify("localhost", Port("apache2", portName), ORV_WEB_TLS, "cgi-bin/echo.cgi", route).code,
                ORV_WEB_TLS_FAILED)
          << RouteName(route) << " " << portName;
    }
  }
  // Without the test CA the good certificate is refused too.
  unsetenv("ORVNOTIFY_CA_FILE");
  // This holds only if the variable is read for each call: the loop above has already made calls
  // in this process with the CA set.
  EXPECT_EQ(Notify("localhost", Port("apache2", "tls_port"), ORV_WEB_TLS, "cgi-bin/echo.cgi").code,
            ORV_WEB_TLS_FAILED);
}

TEST_F(WebTls, FlagsOtherThanTlsAreRefused) {
  // -1 has every bit set, the TLS bit included, so a valid bit must not excuse unknown ones beside
  // it.
  for (int flags : {2, 3, 0x100, -1})
    EXPECT_EQ(Notify("127.0.0.1", Port("apache2"), flags, "index.html").code, ORV_WEB_BAD_REQUEST) << flags;
  // The same port and page with flags 0 succeed, which ties the refusals above to the flags alone.
  EXPECT_EQ(Notify("127.0.0.1", Port("apache2"), 0, "index.html").code, 0);
}

TEST_F(WebTls, UrlExportWithNamesAddressesAndIPv6Literals) {
  // The rows separate bad URLs from bad certificates: another scheme, no scheme or an unclosed
  // bracket gives BAD_REQUEST, while port 18446 parses well and fails in TLS. The ports are
  // written out, so they must match the peer's setup.
  struct Case {
    const char* url;
    int code;
    const char* bodyHas;
  } cases[] = {
      {"https://127.0.0.1:18443/cgi-bin/echo.cgi?x=1", 0, "uri=/cgi-bin/echo.cgi?x=1\nhost=127.0.0.1:18443\n"},
      {"https://[::1]:18443/cgi-bin/echo.cgi", 0, "host=[::1]:18443\n"},
      {"https://localhost:18443/cgi-bin/echo.cgi", 0, "https=on\n"},
      {"http://127.0.0.1:18080/cgi-bin/echo.cgi", 0, "https=\n"},
      {"HTTP://127.0.0.1:18080/index.html", 0, "hello from apache"},
      {"https://localhost:18446/", ORV_WEB_TLS_FAILED, ""},
      {"ftp://127.0.0.1/x", ORV_WEB_BAD_REQUEST, ""},
      {"127.0.0.1:18080/index.html", ORV_WEB_BAD_REQUEST, ""},
      {"https://[::1:18443/", ORV_WEB_BAD_REQUEST, ""},
      {"", ORV_WEB_BAD_REQUEST, ""},
  };
  for (const Case& c : cases) {
    Result r = NotifyURL(c.url);
    EXPECT_EQ(r.code, c.code) << c.url << ": " << ORVNotifyResultText(r.code);
    EXPECT_NE(r.body.find(c.bodyHas), std::string::npos) << c.url << "\n" << r.body;
  }
  // With a null URL the buffer and length are null as well; the export has to return a status
  // without touching any of them.
  EXPECT_EQ(WebNotifyURL(nullptr, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, 0, 5),
            ORV_WEB_BAD_REQUEST);
}

TEST_F(WebTls, RedirectFromHttpToHttpsFollowsOverTls) {
  // Flags are 0 here, so TLS on the second request can come only from the redirect's target, and
  // its certificate is still checked against the fixture's CA.
  Result r = Notify("127.0.0.1", Port("apache2"), 0, "redir/tls");
  ASSERT_EQ(r.code, 0) << ORVNotifyResultText(r.code);
  EXPECT_NE(r.body.find("https=on\n"), std::string::npos) << r.body;
  EXPECT_NE(r.body.find("host=127.0.0.1:18443\n"), std::string::npos) << r.body;
}

TEST_F(WebTls, SecureCookiesStayInsideTls) {
  // The TLS page sets a Secure and a plain cookie and redirects to the plain echo.
  Result r = Notify("127.0.0.1", Port("apache2", "tls_port"), ORV_WEB_TLS, "cgi-bin/securecookie.cgi");
  ASSERT_EQ(r.code, 0) << ORVNotifyResultText(r.code);
  // An empty https value proves that the last request was plain; without that, the missing Secure
  // cookie would say nothing.
  EXPECT_NE(r.body.find("https=\n"), std::string::npos) << r.body;
  // The plain cookie must arrive, otherwise the next check would also pass for a client that sends
  // no cookies at all.
  EXPECT_NE(r.body.find("orvplain=p1"), std::string::npos) << r.body;
  EXPECT_EQ(r.body.find("orvsecure"), std::string::npos) << r.body;
}

TEST_F(WebTls, CredentialsAreDroppedFromHttpsToHttp) {
  // tohttp.cgi sits behind Basic on the TLS vhost and sends the client to plain http.
  orvtest::ScriptedServer plain("127.0.0.2", 18080);
  // The 401 with a Basic challenge tempts the client to send its credentials in the clear;
  // Content-Length 0 lets it finish reading the answer at once.
  plain.ExpectUntil("\r\n\r\n").Send("HTTP/1.1 401 No\r\nWWW-Authenticate: Basic realm=\"plain\"\r\nContent-Length: 0\r\n\r\n");
  plain.Start();
  Result r = Notify("127.0.0.1", Port("apache2", "tls_port"), ORV_WEB_TLS, "cgi-bin/tohttp.cgi", {}, "orvuser", "orvpass");
  // Join comes before Received() is read, so the checks see the script's complete record.
  plain.Join();
  EXPECT_EQ(r.code, ORV_WEB_SERVER_AUTH);
  EXPECT_NE(plain.Received().find("GET /plain HTTP/1.1\r\n"), std::string::npos) << plain.Received();
  EXPECT_EQ(plain.Received().find("Authorization"), std::string::npos) << plain.Received();
}

TEST_F(WebTls, ChannelHandleSendsOverTlsWhenAsked) {
  CWebChannel* channel = CORVNotify::EstabChannelWeb("127.0.0.1", Port("apache2", "tls_port"), nullptr, nullptr, 0);
  ASSERT_NE(channel, nullptr);
  char body[4096];
  int length = sizeof body;
  // SendWebNotify returns 1 for success and 0 for failure, unlike WebNotify, where 0 is success. A
  // new channel speaks plain HTTP, which fails on the TLS port.
  EXPECT_EQ(channel->SendWebNotify(WEB_METHOD_GET, "cgi-bin/echo.cgi", nullptr, nullptr, 0, body, &length), 0);
  channel->SetTLS(true);
  // The length is both input and output, so the full size is put back before the second call.
  length = sizeof body;
  EXPECT_EQ(channel->SendWebNotify(WEB_METHOD_GET, "cgi-bin/echo.cgi", nullptr, nullptr, 0, body, &length), 1);
  EXPECT_NE(std::string(body).find("https=on\n"), std::string::npos) << body;
  channel->Release();
}

TEST_F(WebTls, CommandLineTakesHttpsUrlsAndACaFile) {
  // The command would inherit the fixture's variable, and the run without --cacert below would
  // then succeed.
  unsetenv("ORVNOTIFY_CA_FILE");
  const std::string cli = std::getenv("ORVNOTIFY_CLI") ? std::getenv("ORVNOTIFY_CLI") : "orvnotify";
  const std::string ca = orvtest::PeerDir("apache2") + "/ca.pem";
  std::string out;
  EXPECT_EQ(orvtest::RunCommand(cli + " web --cacert " + ca + " https://localhost:18443/cgi-bin/echo.cgi 2>&1", &out), 0)
      << out;
  EXPECT_NE(out.find("https=on\n"), std::string::npos) << out;
  EXPECT_NE(out.find("host=localhost:18443\n"), std::string::npos) << out;
  // The quotes keep the shell from reading the brackets as a file name pattern.
  EXPECT_EQ(orvtest::RunCommand(cli + " web --cacert " + ca + " 'https://[::1]:18443/cgi-bin/echo.cgi' 2>&1", &out), 0)
      << out;
  EXPECT_NE(out.find("host=[::1]:18443\n"), std::string::npos) << out;
  // Without the test CA the system store does not know the certificate: the TLS status,
  // OpenSSL's reason and where the trust comes from.
  EXPECT_EQ(orvtest::RunCommand(cli + " web https://localhost:18443/ 2>&1", &out), 8) << out;
  // rfind with position 0 matches only at the start, so the error line must be the first output.
  EXPECT_EQ(out.rfind("orvnotify: web: -8000051 ", 0), 0u) << out;
  EXPECT_NE(out.find("unable to get local issuer certificate"), std::string::npos) << out;
  EXPECT_NE(out.find("--cacert"), std::string::npos) << out;
  // An unreadable CA file ends with 2, apart from the 8 of a refused certificate.
  EXPECT_EQ(orvtest::RunCommand(cli + " web --cacert /no/such/file https://localhost:18443/ 2>&1", &out), 2) << out;
}

// A server that takes the connection and never answers the ClientHello: the time-out
// status within the time-out (with slack), and the text says the handshake timed out.
TEST_F(WebTls, AStalledHandshakeIsATimeOutOnTheCommandLine) {
  const std::string cli = orvtest::CliPath();
  // Implicit TLS makes the mail command start its handshake right after connecting, as https does,
  // so one silent server serves both cases.
  for (const char* command : {"web --timeout 2 https://127.0.0.1:{port}/",
                              "mail --timeout 2 --tls implicit --server 127.0.0.1:{port} --from a@example.org "
                              "--to b@example.org stalled"}) {
    SCOPED_TRACE(command);
    orvtest::ScriptedServer silent;
    // The pause of 5000 ms outlasts both the 2 second time-out and the 3500 ms limit below, so a
    // client that merely waited for the close would fail the test.
    silent.Pause(5000).Close();
    silent.Start();
    std::string line = command;
    // The port is known only once this round's server exists; 6 is the length of the placeholder
    // {port}.
    line.replace(line.find("{port}"), 6, std::to_string(silent.Port()));
    std::string out;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(orvtest::RunCommand(cli + " " + line + " 2>&1", &out), 6) << out;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000 + 1500));
    EXPECT_NE(out.find("the TLS handshake timed out"), std::string::npos) << out;
    silent.StopListening();
  }
}

}  // namespace

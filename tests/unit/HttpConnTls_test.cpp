// CHttpConn with https targets through a scripted CONNECT proxy: the proxy's credentials
// go to the proxy only, the request inside the tunnel is the server's alone, and a 407 read
// inside the tunnel (from the server, not the proxy) is never answered with them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "source/util/http/HttpConn.hpp"
#include "source/util/http/HttpRequest.hpp"
#include "source/util/http/HttpResponse.hpp"
#include "tools/peers/ScriptedServer.hpp"
#include "support/TlsTestPeer.hpp"

namespace {

class TunnelTls : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ORVNOTIFY_CA_FILE", m_peer.CertificateFile().c_str(), 1); }
  void TearDown() override { unsetenv("ORVNOTIFY_CA_FILE"); }

  int Send(uint16_t proxyPort) {
    CHttpConn conn;
    conn.setTimeout(5000);
    conn.setHttpProxy(true);
    conn.setProxy("127.0.0.1", proxyPort);
    conn.setProxyCredentials("proxyuser", "proxypass");
    CHttpRequest request;
    request.setURL("https://localhost:4443/notify?x=1");
    CHttpResponse response;
    int rc = conn.sendRequest(request, response);
    m_status = response.getStatus();
    return rc;
  }

  orvtest::TlsTestPeer m_peer;
  std::string m_inside;
  int m_status = 0;
};

const char k407[] =
    "HTTP/1.1 407 Login\r\nProxy-Authenticate: Basic realm=\"proxy\"\r\nContent-Length: 0\r\n\r\n";

TEST_F(TunnelTls, ProxyCredentialsStayOutsideTheTunnel) {
  orvtest::ScriptedServer proxy;
  proxy.ExpectUntil("\r\n\r\n")
      .Send(k407)
      .ExpectUntil("\r\n\r\n")
      .Send("HTTP/1.1 200 Connection established\r\n\r\n")
      .Do([this](int fd) {
        if (!m_peer.Accept(fd)) return;
        m_inside = m_peer.ReadUntil("\r\n\r\n");
        m_peer.Write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
        m_peer.End();
      })
      .Close();
  proxy.Start();
  EXPECT_EQ(Send(proxy.Port()), 0);
  proxy.Join();
  EXPECT_EQ(m_status, 200);
  const std::string outside = proxy.Received();
  EXPECT_EQ(outside.rfind("CONNECT localhost:4443 HTTP/1.0\r\n", 0), 0u) << outside;
  EXPECT_NE(outside.find("Proxy-Authorization: Basic cHJveHl1c2VyOnByb3h5cGFzcw==\r\n"), std::string::npos)
      << outside;
  EXPECT_EQ(m_inside.rfind("GET /notify?x=1 HTTP/1.1\r\n", 0), 0u) << m_inside;
  EXPECT_NE(m_inside.find("Host: localhost:4443\r\n"), std::string::npos) << m_inside;
  EXPECT_EQ(m_inside.find("Proxy-"), std::string::npos) << m_inside;
}

TEST_F(TunnelTls, A407FromInsideTheTunnelIsNotAnswered) {
  orvtest::ScriptedServer proxy;
  proxy.ExpectUntil("\r\n\r\n")
      .Send("HTTP/1.1 200 Connection established\r\n\r\n")
      .Do([this](int fd) {
        if (!m_peer.Accept(fd)) return;
        m_inside = m_peer.ReadUntil("\r\n\r\n");
        m_peer.Write(k407);
        m_inside += m_peer.ReadUntil("\r\n\r\n");  // nothing more should come
        m_peer.End();
      })
      .Close();
  proxy.Start();
  EXPECT_EQ(Send(proxy.Port()), CHttpConn::CONN_PROXY_AUTH);
  proxy.Join();
  EXPECT_EQ(m_inside.find("Proxy-Authorization"), std::string::npos) << m_inside;
}

TEST_F(TunnelTls, ACertificateForAnotherNameFailsBeforeTheRequest) {
  orvtest::ScriptedServer proxy;
  proxy.ExpectUntil("\r\n\r\n").Send("HTTP/1.1 200 Connection established\r\n\r\n").Do([this](int fd) {
    if (m_peer.Accept(fd)) m_inside = m_peer.ReadUntil("\r\n\r\n");
  });
  proxy.Start();
  CHttpConn conn;
  conn.setTimeout(5000);
  conn.setHttpProxy(true);
  conn.setProxy("127.0.0.1", proxy.Port());
  CHttpRequest request;
  request.setURL("https://otherhost.invalid:4443/");
  CHttpResponse response;
  EXPECT_EQ(conn.sendRequest(request, response), CHttpConn::CONN_TLS_FAILED);
  proxy.Join();
  EXPECT_EQ(m_inside, "");
}

// A proxy that takes the CONNECT and never answers: the tunnel's retries come out of the
// call's own time, so the call ends as a time-out by its deadline instead of retrying.
TEST_F(TunnelTls, ASilentTunnelEndsByTheCallsDeadline) {
  orvtest::ScriptedServer proxy;
  proxy.Connections(4).ExpectUntil("\r\n\r\n").Pause(2500).Close();
  proxy.Start();
  CHttpConn conn;
  conn.setTimeout(1000);
  conn.setDeadline(Deadline::In(1000));
  conn.setRetries(3);
  conn.setHttpProxy(true);
  conn.setProxy("127.0.0.1", proxy.Port());
  CHttpRequest request;
  request.setURL("https://localhost:4443/notify");
  CHttpResponse response;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(conn.sendRequest(request, response), CHttpConn::CONN_TIMEOUT);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000 + 1000));
  EXPECT_EQ(proxy.Accepted(), 1);
  proxy.StopListening();
}

}  // namespace

// The one TLS hand-off against scripted TLS peers: a refused certificate fails the
// handshake itself (the server gets an alert, never application data) and says OpenSSL's
// reason; a handshake that stalls is a time-out; the trust store and a client
// certificate come from the TLS settings; a second connection resumes the session.
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <chrono>
#include <string>

#include "orvnotify/orvnotify.h"
#include "source/util/net/OrvSocket.hpp"
#include "source/util/net/SocketRef.hpp"
#include "source/util/net/TlsSettings.hpp"
#include "tools/peers/ScriptedServer.hpp"
#include "support/TestEnv.hpp"
#include "tools/peers/TlsTestCA.hpp"

namespace {

using orvtest::TlsTestCA;

SocketRef Connected(uint16_t port, int timeoutMs) {
  SocketRef s(OrvSocket::CreateInstance(OrvSocket::KIND_PLAIN, nullptr, 0, nullptr, nullptr));
  s->PrepareAddressInfo("127.0.0.1", port);
  s->create(s->preparedFamily(), 0, OrvSocket::TYPE_STREAM, nullptr);
  s->setTimeOut(timeoutMs);
  EXPECT_TRUE(s->connect("127.0.0.1", port, 0));
  return s;
}

class Handshake : public ::testing::Test {
 protected:
  void SetUp() override { unsetenv("ORVNOTIFY_CA_FILE"); }
  TlsTestCA ca;
};

// Each refusal, as OpenSSL words it: the server sees the handshake fail with our alert,
// and nothing of ours inside TLS.
TEST_F(Handshake, ARefusedCertificateFailsTheHandshakeItself) {
  struct Case {
    const char* name;
    SSL_CTX* server;
    const char* host;
    std::string cacert;  // "": the system store, which does not know the test CA
    const char* reason;
  } cases[] = {
      {"self-signed", ca.Server(TlsTestCA::kSelfSigned), "localhost", ca.CaFile(), "self-signed certificate"},
      {"expired", ca.Server(TlsTestCA::kExpired), "localhost", ca.CaFile(), "certificate has expired"},
      {"another host's", ca.Server(TlsTestCA::kOtherHost), "localhost", ca.CaFile(), "hostname mismatch"},
      {"another address's", ca.Server(TlsTestCA::kOtherHost), "127.0.0.1", ca.CaFile(), "IP address mismatch"},
      {"from an unknown CA", ca.Server(TlsTestCA::kGood), "localhost", "", "unable to get local issuer certificate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orvtest::TlsAcceptOutcome server;
    orvtest::ScriptedServer peer;
    peer.Do([&](int fd) { server = orvtest::TlsAccept(fd, c.server); });
    peer.Start();
    SocketRef s = Connected(peer.Port(), 5000);
    net::TlsSettings tls;
    tls.cacert = c.cacert;
    EXPECT_FALSE(s->startTLS(c.host, tls));
    EXPECT_EQ(s->internalError(), OrvSocket::ERR_TLS_PEER);
    EXPECT_NE(s->tlsFailure().find(c.reason), std::string::npos) << s->tlsFailure();
    EXPECT_EQ(std::string(ORVNotifyLastTlsError()), s->tlsFailure());
    // Nothing goes out in the clear after the refusal either: the connection is closed.
    EXPECT_NE(s->send("GET / HTTP/1.1\r\n\r\n", 18, true, 0), 18);
    EXPECT_EQ(s->handle(), -1);
    s.Reset();
    peer.Join();
    EXPECT_FALSE(server.handshake);
    EXPECT_NE(server.reason.find("alert"), std::string::npos) << server.reason;
    EXPECT_EQ(server.received, "");
  }
}

// TCP accepted, no ServerHello: a time-out within the socket's time-out or the call's
// deadline, whichever ends first, and the reason says the handshake timed out.
TEST_F(Handshake, AStalledHandshakeIsATimeOut) {
  struct Case {
    const char* name;
    int timeoutMs;
    int deadlineMs;
  } cases[] = {{"socket time-out", 700, 0}, {"deadline", 20000, 700}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orvtest::ScriptedServer silent;
    silent.Pause(2500).Close();
    silent.Start();
    SocketRef s = Connected(silent.Port(), c.timeoutMs);
    if (c.deadlineMs > 0) s->setDeadline(Deadline::In(c.deadlineMs));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(s->startTLS("localhost"));
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(s->internalError(), OrvSocket::ERR_TIMEOUT);
    EXPECT_EQ(s->tlsFailure(), "the TLS handshake timed out");
    EXPECT_LT(took, std::chrono::milliseconds(700 + 1500));
    s.Reset();
    silent.StopListening();
  }
}

// cacert replaces the system store; the next connection to the same server resumes the
// session, one with other settings does not get it.
TEST_F(Handshake, TheSettingsTrustStoreAndResumption) {
  orvtest::ScriptedServer peer;
  std::vector<orvtest::TlsAcceptOutcome> served(3);
  int next = 0;
  peer.Connections(3).Do([&](int fd) { served[static_cast<size_t>(next++)] = orvtest::TlsAccept(fd, ca.Server(TlsTestCA::kGood)); });
  peer.Start();
  net::TlsSettings tls;
  tls.cacert = ca.CaFile();
  for (int i = 0; i < 2; ++i) {
    SocketRef s = Connected(peer.Port(), 5000);
    ASSERT_TRUE(s->startTLS("localhost", tls)) << s->tlsFailure();
    EXPECT_EQ(s->tlsResumed(), i == 1);
    EXPECT_EQ(s->send("ping\n", 5, true, 0), 5);
    char reply[4] = "";
    EXPECT_EQ(s->recv(reply, 3, true, 0), 3);  // a TLS 1.3 ticket arrives with it
    EXPECT_EQ(ORVNotifyLastTlsError(), std::string());
  }
  // The system store does not know the test CA.
  SocketRef s = Connected(peer.Port(), 5000);
  EXPECT_FALSE(s->startTLS("localhost"));
  EXPECT_NE(s->tlsFailure().find("unable to get local issuer certificate"), std::string::npos);
  s.Reset();
  peer.Join();
  EXPECT_EQ(served[0].received, "ping\n");
  EXPECT_EQ(served[1].received, "ping\n");
  EXPECT_FALSE(served[2].handshake);
}

// A server that asks for a client certificate gets the one the settings name.
TEST_F(Handshake, AClientCertificateFromTheSettings) {
  orvtest::TempDir dir;
  const std::string cert = dir.File("client.pem"), key = dir.File("client.key");
  ca.WriteClientCredentials("orvtest client", cert, key);
  orvtest::TlsAcceptOutcome served;
  orvtest::ScriptedServer peer;
  peer.Do([&](int fd) { served = orvtest::TlsAccept(fd, ca.ServerAskingForClient()); });
  peer.Start();
  net::TlsSettings tls;
  tls.cacert = ca.CaFile();
  tls.cert = cert;
  tls.key = key;
  SocketRef s = Connected(peer.Port(), 5000);
  ASSERT_TRUE(s->startTLS("localhost", tls)) << s->tlsFailure();
  EXPECT_EQ(s->send("hello\n", 6, true, 0), 6);
  s.Reset();
  peer.Join();
  EXPECT_TRUE(served.handshake);
  EXPECT_EQ(served.clientName, "orvtest client");
  // Settings naming a key file that is not there fail before any byte is sent.
  net::TlsSettings broken = tls;
  broken.key = dir.File("missing.key");
  orvtest::ScriptedServer quiet;
  quiet.Pause(2000).Close();
  quiet.Start();
  SocketRef q = Connected(quiet.Port(), 5000);
  EXPECT_FALSE(q->startTLS("localhost", broken));
  EXPECT_NE(q->tlsFailure().find("missing.key"), std::string::npos) << q->tlsFailure();
  q.Reset();
  quiet.Join();
  EXPECT_EQ(quiet.Received(), "");
}

}  // namespace

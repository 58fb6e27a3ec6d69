// peers: dante squid
// The MSN sender through real proxies: every connection (dispatch, notification server,
// Passport over TLS, switchboard) through dante's SOCKS 5 login port or its SOCKS 4
// port, and the Passport request through squid's port that asks for a login (407).
#include <gtest/gtest.h>

#include <string>

#include "orvnotify/orvnotify.hpp"
#include "tools/peers/MsnNetwork.hpp"
#include "support/TestEnv.hpp"
#include "support/TraceCapture.hpp"

namespace {

using orvtest::MsnNetwork;

unsigned short Port(const char* peer, const char* name) {
  return static_cast<unsigned short>(std::stoi(orvtest::PeerValue(peer, name)));
}

int Send(const MsnNetwork& net, int proxyType, unsigned short proxyPort, const char* user, const char* password) {
  return SendInstantMessageEx(IM_MSN, MsnNetwork::kAccount, "secret", MsnNetwork::kContact, "hello", proxyType,
                              "127.0.0.1", proxyPort, user, password, MUL_US_ASCII, 0, 10, "127.0.0.1",
                              net.DispatchPort());
}

TEST(MsnProxies, Socks5WithLoginCarriesEveryConnection) {
  MsnNetwork net;
  net.Start();
  EXPECT_EQ(Send(net, PROXY_SOCKS5, Port("dante", "login_port"), "orvsocks", "orvsocks-pw"), 0);
  net.Stop();
  ASSERT_FALSE(net.NsLines().empty());
  EXPECT_EQ(net.NsLines().back(), "OUT");
  const std::string file = orvtest::PeerDir("dante") + "/sockd-11081.log";
  for (unsigned short port : {net.DispatchPort(), net.NsPort(), net.PassportPort(), net.SbPort()}) {
    const std::string leg = "127.0.0.1." + std::to_string(port);
    EXPECT_TRUE(orvtest::WaitUntil([&] { return orvtest::ReadFile(file).find(leg) != std::string::npos; },
                                   std::chrono::seconds(5)))
        << port << "\n" << orvtest::ReadFile(file);
  }
}

TEST(MsnProxies, AWrongProxyPasswordIsTheProxyLoginCode) {
  MsnNetwork net;
  net.Start();
  // Refused, not a failed proxy: a wrong password is not worth a retry (exit status 7).
  EXPECT_EQ(Send(net, PROXY_SOCKS5, Port("dante", "login_port"), "orvsocks", "wrong"), -7000033);
  net.Stop();
  EXPECT_TRUE(net.DispatchLines().empty());
}

TEST(MsnProxies, Socks4) {
  MsnNetwork net;
  net.Start();
  EXPECT_EQ(Send(net, PROXY_SOCKS4, Port("dante", "port"), nullptr, nullptr), 0);
  net.Stop();
  EXPECT_EQ(net.PassportRequests().size(), 1u);
}

TEST(MsnProxies, PassportThroughAnHttpProxyThatAsksForALogin) {
  MsnNetwork net;
  net.Start();
  // IM connections go directly; only the Passport request uses the HTTP proxy.
  orvtest::TraceCapture trace;
  EXPECT_EQ(Send(net, PROXY_HTTP, 18129, "orvuser", "orvpass"), 0) << trace.Text();
  net.Stop();
  ASSERT_EQ(net.PassportRequests().size(), 1u);
  EXPECT_NE(net.PassportRequests()[0].find("GET /login2.srf"), std::string::npos);
}

}  // namespace

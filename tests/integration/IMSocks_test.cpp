// ICQ and AIM logins through a real SOCKS proxy: dante on 11080 (SOCKS 4 and 5 without a
// login) and 11081 (SOCKS 5 with a login), to the scripted OSCAR network on loopback.
// Both legs, the login server and the BOS server, must pass through the proxy.
// peers: dante
#include <gtest/gtest.h>

#include <string>

#include "orvnotify/orvnotify.h"
#include "support/IMPeek.hpp"
#include "support/TestEnv.hpp"
#include "tools/peers/OscarNetwork.hpp"

namespace {

using orvtest::OscarNetwork;

int Port(const char* name) { return std::stoi(orvtest::PeerValue("dante", name)); }

// How often dante's log of the given port names a connection to port.
size_t LoggedConnections(int proxyPort, unsigned short port) {
  std::string log = orvtest::ReadFile(orvtest::PeerDir("dante") + "/sockd-" + std::to_string(proxyPort) + ".log");
  size_t count = 0;
  std::string needle = "127.0.0.1." + std::to_string(port);
  for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++count;
  return count;
}

TEST(IMSocks, BothLegsPassThroughDante) {
  orvtest::InstantPauses::Install();
  struct Case {
    const char* what;
    IM_TYPE type;
    int proxyType;
    const char* portName;
    const char* user;
    const char* password;
    int expect;
  } cases[] = {
      {"SOCKS 5 with a login", IM_ICQ, PROXY_SOCKS5, "login_port", "orvsocks", "orvsocks-pw", 0},
      {"SOCKS 5, AIM", IM_AIM, PROXY_SOCKS5, "login_port", "orvsocks", "orvsocks-pw", 0},
      {"SOCKS 5, wrong password", IM_ICQ, PROXY_SOCKS5, "login_port", "orvsocks", "wrong", -7000033},
      {"SOCKS 4", IM_ICQ, PROXY_SOCKS4, "port", nullptr, nullptr, 0},
  };
  for (const Case& c : cases) {
    OscarNetwork net;
    net.SetBuddies({"bob"});
    int proxyPort = Port(c.portName);
    int rc = SendInstantMessageEx(c.type, "12345678", "secret", "bob", "via socks", c.proxyType, "127.0.0.1",
                                  static_cast<unsigned short>(proxyPort), c.user, c.password, MUL_US_ASCII, 0, 5,
                                  "127.0.0.1", net.LoginPort());
    EXPECT_EQ(rc, c.expect) << c.what;
    if (c.expect != 0) {
      EXPECT_EQ(net.Connections(OscarNetwork::kLogin), 0) << c.what;
      continue;
    }
    ASSERT_EQ(net.Messages().size(), 1u) << c.what;
    EXPECT_EQ(net.Messages()[0].text, "via socks");
    // dante writes its log lines as connections end; wait for both legs.
    EXPECT_TRUE(orvtest::WaitUntil([&] {
      return LoggedConnections(proxyPort, net.LoginPort()) > 0 && LoggedConnections(proxyPort, net.BosPort()) > 0;
    })) << c.what << "\n"
        << orvtest::ReadFile(orvtest::PeerDir("dante") + "/sockd-" + std::to_string(proxyPort) + ".log");
  }
  orvtest::InstantPauses::Uninstall();
}

}  // namespace

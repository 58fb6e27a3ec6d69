// Hosted destinations through the proxy the web channel takes (proxy, proxy_host,
// proxy_port, proxy_user, proxy_password as URL query or config keys): squid forwards a
// JSON webhook and a Slack-shaped call (its login port asking for a password) to a
// loopback receiver and tunnels an https webhook to apache with CONNECT; dante's SOCKS 5
// port with a login carries a webhook too.
// peers: squid apache2 dante
#include <gtest/gtest.h>

#include <string>

#include "support/LoopbackHttpEndpoint.hpp"
#include "support/TestEnv.hpp"

namespace {

using orvtest::HttpAnswer;
using orvtest::LoopbackHttpEndpoint;
using orvtest::HttpExchange;
using orvtest::PeerValue;

std::string SquidLog() {
  const std::string root = orvtest::ReadFile(orvtest::PeerDir("squid") + "/root");
  return root.substr(0, root.find('\n')) + "/access.log";
}

TEST(ServiceProxy, EveryHostedRequestGoesThroughTheGivenProxy) {
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("proxy-pw"), "orvpass\n");
  orvtest::WriteFile(dir.File("socks-pw"), "orvsocks-pw\n");
  LoopbackHttpEndpoint receiver([](const HttpExchange& r) {
    return HttpAnswer{200, r.target.rfind("/services/", 0) == 0 ? "ok" : "{}", "text/plain"};
  });
  const std::string here = "127.0.0.1:" + std::to_string(receiver.Port());
  const std::string open = "proxy=http&proxy_host=127.0.0.1&proxy_port=" + PeerValue("squid", "port");
  const std::string ca = orvtest::PeerDir("apache2") + "/ca.pem";
  orvtest::WriteFile(dir.File("destinations.toml"),
                     "[destinations.chat]\nurl = \"slack://T0001/B0001/XyZ?base=http://" + here +
                         "\"\nproxy = \"http\"\nproxy_host = \"127.0.0.1\"\nproxy_port = " +
                         PeerValue("squid", "auth_port") + "\nproxy_user = \"orvuser\"\nproxy_password_file = \"" +
                         dir.File("proxy-pw") + "\"\n");
  struct Case {
    std::string dest;
    std::string log;     // the proxy's log file
    std::string logged;  // what it shows of the request
  };
  const std::string squid = SquidLog(), dante = orvtest::PeerDir("dante") + "/sockd-" + PeerValue("dante", "login_port") + ".log";
  const Case cases[] = {
      {"'json://" + here + "/hook?" + open + "'", squid, "POST http://" + here + "/hook"},
      {"chat", squid, "POST http://" + here + "/services/T0001/B0001/XyZ"},
      {"'jsons://localhost:18443/cgi-bin/echo.cgi?cacert=" + ca + "&" + open + "'", squid, "CONNECT localhost:18443"},
      {"'json://" + here + "/socks?proxy=socks5&proxy_host=127.0.0.1&proxy_port=" + PeerValue("dante", "login_port") +
           "&proxy_user=orvsocks&proxy_password_file=" + dir.File("socks-pw") + "'",
       dante, "127.0.0.1." + std::to_string(receiver.Port())},
  };
  for (const Case& c : cases) {
    const size_t before = orvtest::ReadFile(c.log).size();
    std::string out;
    EXPECT_EQ(orvtest::RunCommand("no_proxy= NO_PROXY= " + orvtest::CliPath() + " send --config " +
                                      dir.File("destinations.toml") + " -t disk -b full " + c.dest + " 2>&1",
                                  &out),
              0)
        << c.dest << ": " << out;
    // squid writes its access log line when the exchange ends.
    EXPECT_TRUE(orvtest::WaitUntil(
        [&] { return orvtest::ReadFile(c.log).substr(before).find(c.logged) != std::string::npos; }))
        << c.logged << " not in " << orvtest::ReadFile(c.log).substr(before);
  }
  EXPECT_EQ(receiver.Requests().size(), 3u);
}

TEST(ServiceProxy, AProxyOptionWithoutItsHostIsRefused) {
  std::string out;
  EXPECT_NE(orvtest::RunCommand(orvtest::CliPath() + " send -t t 'json://127.0.0.1:9/hook?proxy=http' 2>&1", &out), 0);
  EXPECT_NE(out.find("proxy_host"), std::string::npos) << out;
}

}  // namespace

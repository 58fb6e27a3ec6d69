// The token grant of orvnotify mail goes through the proxy the environment names for the
// token URL (as `orvnotify web` chooses one): squid forwards the POST to the dovecot
// peer's token endpoint, and Dovecot takes the granted token.
// peers: dovecot squid
// locks: dovecot
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/MailCheck.hpp"
#include "support/TestEnv.hpp"

namespace {

std::string Cli() { return std::getenv("ORVNOTIFY_CLI") ? std::getenv("ORVNOTIFY_CLI") : "orvnotify"; }
std::string Peer(const std::string& name) { return orvtest::PeerValue("dovecot", name); }

TEST(MailOAuthProxy, GrantThroughTheEnvironmentsHttpProxy) {
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("secret"), Peer("client_secret") + "\n");
  const std::string accessLog = orvtest::ReadFile(orvtest::PeerDir("squid") + "/root");
  const std::string logPath = accessLog.substr(0, accessLog.find('\n')) + "/access.log";
  const size_t before = orvtest::ReadFile(logPath).size();
  const std::string token = orvtest::UniqueToken("proxied");
  std::string out;
  EXPECT_EQ(orvtest::RunCommand("no_proxy= NO_PROXY= http_proxy=http://127.0.0.1:" +
                                    orvtest::PeerValue("squid", "port") + " XDG_CACHE_HOME=" + dir.File("cache") + " " +
                                    Cli() + " mail --server 127.0.0.1 --port " + Peer("port") +
                                    " --from orv@orv.test --to ops@orv.test --subject " + token + " --user " +
                                    Peer("user") + " --oauth-token-url " + Peer("token_url") + " --oauth-client-id " +
                                    Peer("client_id") + " --oauth-client-secret-file " + dir.File("secret") + " text 2>&1",
                                &out),
            0)
      << out;
  // squid writes its access log line when the exchange ends.
  EXPECT_TRUE(orvtest::WaitUntil([&] {
    return orvtest::ReadFile(logPath).substr(before).find("POST " + Peer("token_url")) != std::string::npos;
  })) << orvtest::ReadFile(logPath).substr(before);
}

}  // namespace

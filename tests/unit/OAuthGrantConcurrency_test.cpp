// Concurrent grants of one token (outbox workers, threads of one process): one refresh
// at a time, each with the refresh token its predecessor stored, so that an endpoint that
// rotates refresh tokens never sees one used twice.
// labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "source/util/oauth/OAuthGrant.hpp"
#include "support/LoopbackHttpEndpoint.hpp"
#include "support/TestEnv.hpp"

namespace {

using orvtest::HttpAnswer;
using orvtest::HttpExchange;

// Rotates on every refresh; a refresh token used before is refused.
class RotatingEndpoint {
 public:
  RotatingEndpoint()
      : m_endpoint([this](const HttpExchange& in) {
          std::lock_guard<std::mutex> lock(m_mutex);
          const std::string used = in.FormField("refresh_token");
          if (used != m_current) return HttpAnswer{400, R"({"error":"invalid_grant"})"};
          m_current = "rt-" + std::to_string(++m_serial);
          return HttpAnswer{200, R"({"access_token":"at-)" + std::to_string(m_serial) +
                                     R"(","expires_in":3600,"refresh_token":")" + m_current + "\"}"};
        }) {}
  std::string Url() const { return m_endpoint.Url("/token"); }
  size_t Requests() const { return m_endpoint.Requests().size(); }
  std::string Current() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_current;
  }

 private:
  std::mutex m_mutex;
  std::string m_current = "rt-0";
  int m_serial = 0;
  orvtest::LoopbackHttpEndpoint m_endpoint;
};

TEST(OAuthGrantConcurrency, OneRefreshForManyCallersAndRenewalsInTurn) {
  orvtest::TempDir dir;
  RotatingEndpoint endpoint;
  oauth::Grant grant;
  grant.client.tokenUrl = endpoint.Url();
  grant.client.clientId = "cli";
  grant.client.timeoutMs = 5000;
  grant.refreshTokenFile = dir.File("refresh");
  orvtest::WriteFile(grant.refreshTokenFile, "rt-0\n");
  const oauth::TokenCache cache(dir.File("cache"));

  for (oauth::Freshness freshness : {oauth::kCachedOrNew, oauth::kNew}) {
    const size_t before = endpoint.Requests();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i)
      threads.emplace_back([&] {
        oauth::GrantedToken token;
        oauth::Failure failure;
        if (oauth::AccessToken(grant, freshness, Deadline::In(10000), &token, &failure, cache) != oauth::Status::kOk ||
            token.accessToken.empty())
          ++failures;
      });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0) << freshness;
    // Many callers of a cached-or-new token: one grant; of a new one: one each, in turn.
    EXPECT_EQ(endpoint.Requests() - before, freshness == oauth::kCachedOrNew ? 1u : 6u);
    EXPECT_EQ(orvtest::ReadFile(grant.refreshTokenFile), endpoint.Current() + "\n");
  }
}

}  // namespace

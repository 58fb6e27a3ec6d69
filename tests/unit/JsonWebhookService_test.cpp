// JSON webhooks on the wire: the Standard Webhooks fields a receiver checks (the same id
// on a retry, a fresh time stamp, a signature over exactly the bytes sent), a secret by
// file or environment, and templates.
#include "source/notify/json/JsonWebhookService.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>

#include "source/notify/hosted/ServiceCall.hpp"
#include "source/util/crypto/WebhookSignature.hpp"
#include "orvnotify/orvnotify_web.h"
#include "support/LoopbackHttpEndpoint.hpp"
#include "support/TestEnv.hpp"

namespace {

using orvtest::HttpAnswer;
using orvtest::LoopbackHttpEndpoint;
using orvtest::HttpExchange;

const char kSecret[] = "whgxl_GkQU2h4JPWokZwrDPK2CPUAMx9UaZoTo";

// Takes the path from URL text to delivery and returns the first failure: -1 for a URL that does
// not parse, the code of the service's construction, or that of the delivery. Each call builds a
// new service, so nothing held in a service object carries over to the next.
int Send(const std::string& text, const hosted::Notification& n, hosted::DeliveryResult* result) {
  hosted::ServiceURL url;
  std::string error;
  if (!hosted::ParseServiceURL(text, &url, &error)) return -1;
  std::unique_ptr<hosted::HostedService> service;
  const int code = hosted::MakeJsonWebhookService(url, hosted::OptionsOf(url), &service, &error);
  // A fatal ASSERT needs a void function, so the check only records the failure and the code is
  // returned below.
  EXPECT_EQ(code, 0) << error;
  return code != 0 ? code : hosted::Deliver(*service, n, result);
}

// What a Standard Webhooks receiver checks: "" when the request passes.
std::string Verify(const HttpExchange& r) {
  const std::string id = r.Header("webhook-id");
  const std::string stamp = r.Header("webhook-timestamp");
  if (id.empty() || stamp.empty()) return "fields missing";
  const long long at = std::atoll(stamp.c_str());
  // The stamp may be up to 300 seconds off in either direction.
  if (std::llabs(at - static_cast<long long>(std::time(nullptr))) > 300) return "time stamp out of tolerance";
  // The signature is recomputed over the body as received, so a body serialized again after
  // signing would not match.
  const std::string expected = webhooks::Signature(webhooks::SigningKey(kSecret), id, at, r.body);
  return r.Header("webhook-signature") == expected ? "" : "signature mismatch";
}

TEST(JsonWebhookService, SignedRequestsVerifyAndKeepTheirIdOnARetry) {
  orvtest::TempDir dir;
  // The file ends in a line end that the key used by Verify lacks, so the signatures agree only if
  // the reader drops it.
  orvtest::WriteFile(dir.File("key"), std::string(kSecret) + "\n");
  int seen = 0;
  std::vector<std::string> verdicts;
  LoopbackHttpEndpoint receiver([&](const HttpExchange& r) {
    // Each request is judged as it arrives, while its time stamp is still fresh.
    verdicts.push_back(Verify(r));
    HttpAnswer a;
    // Only the first request is refused, with a one-second wait, so exactly one retry is expected.
    if (++seen == 1) {
      a.status = 503;
      a.fields.emplace_back("Retry-After", "1");
    }
    return a;
  });
  // The notification is made once, outside the delivery, and its id is what both attempts must
  // carry.
  const hosted::Notification n = hosted::Notification::Make("t", "b", hosted::Severity::kCritical);
  hosted::DeliveryResult result;
  // Swaps the first four characters of the endpoint's http URL for the json scheme, which selects
  // this service.
  ASSERT_EQ(Send(receiver.Url("").replace(0, 4, "json") + "/in?secret_file=" + dir.File("key"), n, &result),
            0)
      << result.text;
  const auto requests = receiver.Requests();
  // Must stop the test on a wrong count, because the requests are indexed below.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(verdicts, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(requests[0].Header("webhook-id"), n.id);
  EXPECT_EQ(requests[1].Header("webhook-id"), n.id);
  EXPECT_EQ(nlohmann::json::parse(requests[0].body)["severity"], "critical");
}

TEST(JsonWebhookService, SecretFromTheEnvironment) {
  ::setenv("ORV_TEST_WEBHOOK_SECRET", kSecret, 1);
  // The starting value fails the final check if the handler never runs.
  std::string verdict = "no request";
  LoopbackHttpEndpoint receiver([&](const HttpExchange& r) {
    verdict = Verify(r);
    return HttpAnswer();
  });
  hosted::DeliveryResult result;
  EXPECT_EQ(Send(receiver.Url("").replace(0, 4, "json") + "/in?secret_env=ORV_TEST_WEBHOOK_SECRET",
                 hosted::Notification::Make("t", "b", hosted::Severity::kInfo), &result),
            0);
  EXPECT_EQ(verdict, "");
  ::unsetenv("ORV_TEST_WEBHOOK_SECRET");
}

TEST(JsonWebhookService, TemplatesShapeTheBody) {
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("t.txt"), "{{severity}}: {{title}}");
  // The title holds quotes to show the difference in escaping. The first option decodes to
  // {"text": {{title}}}, and the placeholder becomes a complete JSON string with its own quotes
  // and escapes. The text template receives the title unchanged.
  struct Case {
    std::string option;
    std::string body;
    std::string type;
  };
  const Case cases[] = {
      {"body_template=" + std::string("%7B%22text%22%3A%20%7B%7Btitle%7D%7D%7D"), R"({"text": "a \"b\""})",
       "application/json"},
      {"template=" + dir.File("t.txt"), "warning: a \"b\"", "text/plain; charset=utf-8"},
  };
  for (const Case& c : cases) {
    // Each case has its own endpoint and record, so a request of the case before cannot satisfy
    // it.
    HttpExchange got;
    LoopbackHttpEndpoint receiver([&](const HttpExchange& r) {
      got = r;
      return HttpAnswer();
    });
    hosted::DeliveryResult result;
    ASSERT_EQ(Send(receiver.Url("").replace(0, 4, "json") + "/in?" + c.option,
                   hosted::Notification::Make("a \"b\"", "x", hosted::Severity::kWarning), &result),
              0);
    EXPECT_EQ(got.body, c.body);
    EXPECT_EQ(got.Header("content-type"), c.type);
  }
}

}  // namespace

namespace {

// OAuth2 client credentials against a token endpoint of the test's own: the token is
// fetched with client_secret_basic, sent as a bearer token, cached in a 0600 file under
// XDG_CACHE_HOME and reused; a 401 gets a fresh one once; a refusal names the error.
class JsonWebhookOAuth : public testing::Test {
 protected:
  // Points the token cache at an empty directory of this test, so no token of the user or of
  // another test can be reused.
  void SetUp() override {
    ::setenv("XDG_CACHE_HOME", m_cache.Path().c_str(), 1);
    // The line end must not reach the token endpoint; the Basic value checked below encodes the
    // secret without it.
    orvtest::WriteFile(m_dir.File("secret"), "s3cret\n");
  }
  void TearDown() override { ::unsetenv("XDG_CACHE_HOME"); }

  // Builds a hook URL whose query names the token endpoint, the client and the file of its secret.
  // The two ports belong to separate endpoints, so each side's requests can be counted alone.
  std::string Url(int hookPort, int tokenPort) const {
    return "json://127.0.0.1:" + std::to_string(hookPort) + "/in?oauth_token_url=http://127.0.0.1:" +
           std::to_string(tokenPort) + "/token&client_id=orv&client_secret_file=" + m_dir.File("secret") +
           "&scope=alerts";
  }

  orvtest::TempDir m_cache;
  orvtest::TempDir m_dir;
  // Numbers the tokens tok-1, tok-2 and so on, so a bearer value tells which grant it came from.
  // Each test gets a new fixture and starts at zero.
  int m_issued = 0;
};

TEST_F(JsonWebhookOAuth, TheTokenIsFetchedOnceAndSentAsBearer) {
  orvtest::LoopbackHttpEndpoint tokens([&](const orvtest::HttpExchange&) {
    return orvtest::HttpAnswer{200, R"({"access_token": "tok-)" + std::to_string(++m_issued) +
                                        R"(", "token_type": "Bearer", "expires_in": 3600})"};
  });
  std::vector<std::string> bearers;
  LoopbackHttpEndpoint hook([&](const HttpExchange& r) {
    bearers.push_back(r.Header("authorization"));
    return HttpAnswer();
  });
  // The second delivery uses a new service, so it must find the first token in the cache; a second
  // grant would show up as tok-2.
  for (int i = 0; i < 2; ++i) {
    hosted::DeliveryResult result;
    ASSERT_EQ(Send(Url(hook.Port(), tokens.Port()), hosted::Notification::Make("t", "b", hosted::Severity::kInfo),
                   &result),
              0)
        << result.text;
  }
  EXPECT_EQ(bearers, (std::vector<std::string>{"Bearer tok-1", "Bearer tok-1"}));
  ASSERT_EQ(tokens.Requests().size(), 1u);
  const orvtest::HttpExchange grant = tokens.Requests()[0];
  EXPECT_EQ(grant.FormField("grant_type"), "client_credentials");
  EXPECT_EQ(grant.FormField("scope"), "alerts");
  EXPECT_EQ(grant.Header("Authorization"), "Basic b3J2OnMzY3JldA==");  // orv:s3cret
  // One cache entry (beside its lock file), private to the user.
  std::string listing;
  // The name pattern leaves out the lock file, and -perm 600 matches that exact mode, so a cache
  // file with wider rights would count as 0.
  orvtest::RunCommand("find " + m_cache.Path() + " -type f -name '*.json' -perm 600 | wc -l", &listing);
  EXPECT_EQ(listing, "1\n");
}

TEST_F(JsonWebhookOAuth, ARefusedTokenIsRenewedOnce) {
  orvtest::LoopbackHttpEndpoint tokens([&](const orvtest::HttpExchange&) {
    return orvtest::HttpAnswer{200, R"({"access_token": "tok-)" + std::to_string(++m_issued) +
                                        R"(", "token_type": "Bearer", "expires_in": 3600})"};
  });
  LoopbackHttpEndpoint hook([&](const HttpExchange& r) {
    HttpAnswer a;
    // Refuses tok-1 although it has not expired. The delivery must then fetch tok-2 and repeat the
    // request, which gives two grants and two hook requests.
    if (r.Header("authorization") != "Bearer tok-2") a.status = 401;
    return a;
  });
  hosted::DeliveryResult result;
  EXPECT_EQ(Send(Url(hook.Port(), tokens.Port()), hosted::Notification::Make("t", "b", hosted::Severity::kInfo),
                 &result),
            0)
      << result.text;
  EXPECT_EQ(tokens.Requests().size(), 2u);
  EXPECT_EQ(hook.Requests().size(), 2u);
}

TEST_F(JsonWebhookOAuth, AGrantRefusalNamesTheEndpointsError) {
  orvtest::LoopbackHttpEndpoint tokens([&](const orvtest::HttpExchange&) {
    return orvtest::HttpAnswer{401, R"({"error": "invalid_client", "error_description": "unknown client"})"};
  });
  LoopbackHttpEndpoint hook([&](const HttpExchange&) { return HttpAnswer(); });
  hosted::DeliveryResult result;
  EXPECT_EQ(Send(Url(hook.Port(), tokens.Port()), hosted::Notification::Make("t", "b", hosted::Severity::kInfo),
                 &result),
            ORV_WEB_TOKEN_REFUSED);
  // The endpoint's own error code must reach the result text, and without a token the hook must
  // not be called at all.
  EXPECT_NE(result.text.find("invalid_client"), std::string::npos) << result.text;
  EXPECT_EQ(hook.Requests().size(), 0u);
}

}  // namespace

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
#include "support/HttpReceiver.hpp"
#include "support/TestEnv.hpp"

namespace {

using orvtest::CannedAnswer;
using orvtest::HttpReceiver;
using orvtest::ReceivedRequest;

const char kSecret[] = "whsec_MfKQ9r8GKYqrTwjUPD8ILPZIo2LaLaSw";

int Send(const std::string& text, const hosted::Notification& n, hosted::DeliveryResult* result) {
  hosted::ServiceURL url;
  std::string error;
  if (!hosted::ParseServiceURL(text, &url, &error)) return -1;
  std::unique_ptr<hosted::HostedService> service;
  const int code = hosted::MakeJsonWebhookService(url, hosted::OptionsOf(url), &service, &error);
  EXPECT_EQ(code, 0) << error;
  return code != 0 ? code : hosted::Deliver(*service, n, result);
}

// What a Standard Webhooks receiver checks: "" when the request passes.
std::string Verify(const ReceivedRequest& r) {
  const std::string id = r.Field("webhook-id");
  const std::string stamp = r.Field("webhook-timestamp");
  if (id.empty() || stamp.empty()) return "fields missing";
  const long long at = std::atoll(stamp.c_str());
  if (std::llabs(at - static_cast<long long>(std::time(nullptr))) > 300) return "time stamp out of tolerance";
  const std::string expected = webhooks::Signature(webhooks::SigningKey(kSecret), id, at, r.body);
  return r.Field("webhook-signature") == expected ? "" : "signature mismatch";
}

TEST(JsonWebhookService, SignedRequestsVerifyAndKeepTheirIdOnARetry) {
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("key"), std::string(kSecret) + "\n");
  int seen = 0;
  std::vector<std::string> verdicts;
  HttpReceiver receiver([&](const ReceivedRequest& r) {
    verdicts.push_back(Verify(r));
    CannedAnswer a;
    if (++seen == 1) {
      a.status = 503;
      a.fields.emplace_back("Retry-After", "1");
    }
    return a;
  });
  const hosted::Notification n = hosted::Notification::Make("t", "b", hosted::Severity::kCritical);
  hosted::DeliveryResult result;
  ASSERT_EQ(Send(receiver.Origin().replace(0, 4, "json") + "/in?secret_file=" + dir.File("key"), n, &result),
            0)
      << result.text;
  const auto requests = receiver.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(verdicts, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(requests[0].Field("webhook-id"), n.id);
  EXPECT_EQ(requests[1].Field("webhook-id"), n.id);
  EXPECT_EQ(nlohmann::json::parse(requests[0].body)["severity"], "critical");
}

TEST(JsonWebhookService, SecretFromTheEnvironment) {
  ::setenv("ORV_TEST_WEBHOOK_SECRET", kSecret, 1);
  std::string verdict = "no request";
  HttpReceiver receiver([&](const ReceivedRequest& r) {
    verdict = Verify(r);
    return CannedAnswer();
  });
  hosted::DeliveryResult result;
  EXPECT_EQ(Send(receiver.Origin().replace(0, 4, "json") + "/in?secret_env=ORV_TEST_WEBHOOK_SECRET",
                 hosted::Notification::Make("t", "b", hosted::Severity::kInfo), &result),
            0);
  EXPECT_EQ(verdict, "");
  ::unsetenv("ORV_TEST_WEBHOOK_SECRET");
}

TEST(JsonWebhookService, TemplatesShapeTheBody) {
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("t.txt"), "{{severity}}: {{title}}");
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
    ReceivedRequest got;
    HttpReceiver receiver([&](const ReceivedRequest& r) {
      got = r;
      return CannedAnswer();
    });
    hosted::DeliveryResult result;
    ASSERT_EQ(Send(receiver.Origin().replace(0, 4, "json") + "/in?" + c.option,
                   hosted::Notification::Make("a \"b\"", "x", hosted::Severity::kWarning), &result),
              0);
    EXPECT_EQ(got.body, c.body);
    EXPECT_EQ(got.Field("content-type"), c.type);
  }
}

}  // namespace

// The web request's POST body from a template ({{title}}, {{body}}, {{severity}},
// {{timestamp}}, {{source}}; JSON-escaped in a JSON template) and its bearer token by
// OAuth2 client credentials (fetched with client_secret_basic, cached 0600 under
// XDG_CACHE_HOME and reused; a 401 gets a fresh one once), against loopback receivers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>

#include "orvnotify/orvnotify_send.h"
#include "orvnotify/orvnotify_web.h"
#include "source/request/RequestResolve.hpp"
#include "source/request/UrlScheme.hpp"
#include "support/LoopbackHttpEndpoint.hpp"
#include "support/TestEnv.hpp"

namespace {

using orvtest::HttpAnswer;
using orvtest::HttpExchange;
using orvtest::LoopbackHttpEndpoint;

using Keys = std::vector<std::pair<std::string, std::string>>;

// The request of url (an http URL is the target's own: the keys come as a config entry
// gives them) with the notification's title and body, delivered once.
int Send(const std::string& url, const Keys& keys, const std::string& title, const std::string& body,
         DeliveryOutcome* outcome, const std::string& severity = "info") {
  CRequest request;
  std::string error;
  if (int rc = RequestFromUrl(url, &request, &error)) return ADD_FAILURE() << error, rc;
  for (const auto& key : keys)
    if (int rc = request.Set(key.first, key.second, &error)) return outcome->detail = error, rc;
  EXPECT_EQ(ApplyMessage(title, body, &request, &error), 0) << error;
  EXPECT_EQ(request.Set("severity", severity, &error), 0) << error;
  if (int rc = request.Check(&error)) return outcome->detail = error, rc;
  request.Deliver(DeliveryContext(), outcome);
  return outcome->code;
}

TEST(WebRequest, TemplatesShapeThePostBody) {
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("t.txt"), "{{severity}} from {{source}}: {{title}} / {{body}}");
  struct Case {
    Keys keys;
    std::string type;
    // The body as the receiver reads it.
    std::function<void(const std::string&)> check;
  };
  const Case cases[] = {
      {{{"body_template", R"({"text": "{{title}}", "detail": {{body}}, "at": "{{timestamp}}"})"}}, "application/json",
       [](const std::string& body) {
         const nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
         ASSERT_TRUE(doc.is_object()) << body;
         EXPECT_EQ(doc["text"], "disk \"db1\"");
         EXPECT_EQ(doc["detail"], "95%\nfull");
         EXPECT_EQ(doc["at"].get<std::string>().size(), 20u) << "RFC 3339 in UTC";
       }},
      {{{"template", dir.File("t.txt")}}, "text/plain; charset=utf-8",
       [](const std::string& body) {
         EXPECT_EQ(body.substr(0, 13), "warning from ");
         EXPECT_NE(body.find(": disk \"db1\" / 95%\nfull"), std::string::npos) << body;
       }},
      // Without a template the title leads the form's text, as before.
      {{}, "application/x-www-form-urlencoded",
       [](const std::string& body) { EXPECT_EQ(body, "disk \"db1\"\n95%\nfull"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    HttpExchange got;
    LoopbackHttpEndpoint receiver([&](const HttpExchange& r) {
      got = r;
      return HttpAnswer();
    });
    DeliveryOutcome outcome;
    ASSERT_EQ(Send(receiver.Url("/hook"), c.keys, "disk \"db1\"", "95%\nfull", &outcome, "warning"), 0)
        << outcome.detail;
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.Header("content-type"), c.type);
    c.check(got.body);
  }
}

TEST(WebRequest, ABadTemplateIsRefusedBeforeAnythingIsSent) {
  orvtest::TempDir dir;
  struct Case {
    Keys keys;
    int code;
  };
  const Case cases[] = {
      {{{"body_template", "{{titel}}"}}, ORV_WEB_TEMPLATE_FAILED},
      {{{"template", dir.File("none")}, {"json_data", "{}"}}, ORV_DEST_BAD_FIELD},
      {{{"template", dir.File("none")}, {"body_template", "x"}}, ORV_DEST_BAD_FIELD},
      {{{"template", dir.File("none")}}, ORV_WEB_TEMPLATE_FAILED},
  };
  for (const Case& c : cases) {
    LoopbackHttpEndpoint receiver([](const HttpExchange&) { return HttpAnswer(); });
    DeliveryOutcome outcome;
    EXPECT_EQ(Send(receiver.Url("/hook"), c.keys, "t", "", &outcome), c.code) << c.keys[0].second;
    EXPECT_TRUE(receiver.Requests().empty());
  }
}

TEST(WebRequest, SendFillsAConfiguredTemplate) {
  orvtest::TempDir dir;
  HttpExchange got;
  LoopbackHttpEndpoint receiver([&](const HttpExchange& r) {
    got = r;
    return HttpAnswer();
  });
  orvtest::WriteFile(dir.File("destinations.toml"), "[destinations.hook]\nurl = \"" + receiver.Url("/hook") +
                                                        "\"\nbody_template = '{\"s\": \"{{severity}}\", \"m\": \"{{title}}: {{body}}\"}'\n");
  std::string out;
  ASSERT_EQ(orvtest::RunCommand(orvtest::CliPath() + " send --config " + dir.File("destinations.toml") +
                                    " -t 'db1 \"down\"' -b gone --severity critical hook 2>&1",
                                &out),
            0)
      << out;
  EXPECT_EQ(got.body, R"({"s": "critical", "m": "db1 \"down\": gone"})");
}

class WebRequestOAuth : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CACHE_HOME", m_cache.Path().c_str(), 1);
    orvtest::WriteFile(m_dir.File("secret"), "s3cret\n");
  }
  void TearDown() override { ::unsetenv("XDG_CACHE_HOME"); }

  Keys Client(const LoopbackHttpEndpoint& tokens) const {
    return {{"oauth_token_url", tokens.Url("/token")},
            {"client_id", "orv"},
            {"client_secret_file", m_dir.File("secret")},
            {"scope", "alerts"}};
  }
  HttpAnswer Grant() {
    return HttpAnswer{200, R"({"access_token": "tok-)" + std::to_string(++m_issued) +
                               R"(", "token_type": "Bearer", "expires_in": 3600})"};
  }

  orvtest::TempDir m_cache;
  orvtest::TempDir m_dir;
  int m_issued = 0;
};

TEST_F(WebRequestOAuth, TheTokenIsFetchedOnceCachedPrivatelyAndSentAsBearer) {
  LoopbackHttpEndpoint tokens([&](const HttpExchange&) { return Grant(); });
  std::vector<std::string> bearers;
  LoopbackHttpEndpoint hook([&](const HttpExchange& r) {
    bearers.push_back(r.Header("authorization"));
    return HttpAnswer();
  });
  for (int i = 0; i < 2; ++i) {
    DeliveryOutcome outcome;
    ASSERT_EQ(Send(hook.Url("/in"), Client(tokens), "t", "b", &outcome), 0) << outcome.detail;
  }
  EXPECT_EQ(bearers, (std::vector<std::string>{"Bearer tok-1", "Bearer tok-1"}));
  ASSERT_EQ(tokens.Requests().size(), 1u);
  const HttpExchange grant = tokens.Requests()[0];
  EXPECT_EQ(grant.FormField("grant_type"), "client_credentials");
  EXPECT_EQ(grant.FormField("scope"), "alerts");
  EXPECT_EQ(grant.Header("Authorization"), "Basic b3J2OnMzY3JldA==");  // orv:s3cret
  std::string listing;
  orvtest::RunCommand("find " + m_cache.Path() + "/orvnotify -type f -name '*.json' -perm 600 | wc -l", &listing);
  EXPECT_EQ(listing, "1\n");
}

TEST_F(WebRequestOAuth, ARefusedTokenIsRenewedOnceAndAGrantRefusalIsNamed) {
  LoopbackHttpEndpoint tokens([&](const HttpExchange&) { return Grant(); });
  LoopbackHttpEndpoint hook([&](const HttpExchange& r) {
    HttpAnswer a;
    if (r.Header("authorization") != "Bearer tok-2") a.status = 401;
    return a;
  });
  DeliveryOutcome outcome;
  EXPECT_EQ(Send(hook.Url("/in"), Client(tokens), "t", "b", &outcome), 0) << outcome.detail;
  EXPECT_EQ(tokens.Requests().size(), 2u);
  EXPECT_EQ(hook.Requests().size(), 2u);

  LoopbackHttpEndpoint refusing([](const HttpExchange&) {
    return HttpAnswer{401, R"({"error": "invalid_client", "error_description": "unknown client"})"};
  });
  DeliveryOutcome refused;
  EXPECT_EQ(Send(hook.Url("/in"), Client(refusing), "t", "b", &refused), ORV_WEB_TOKEN_REFUSED);
  EXPECT_NE(refused.detail.find("invalid_client"), std::string::npos) << refused.detail;
}

}  // namespace

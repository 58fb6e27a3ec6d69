// Hosted services as destinations of the request model: each service's URL read into its
// request (secret parts in secret fields), written back masked and whole, the outbox's
// refusal of inline secrets, and deliveries through the C exports with a config entry
// (secrets by file, min_severity, severity).
#include "source/notify/hosted/HostedRequest.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "orvnotify/orvnotify.h"
#include "orvnotify/orvnotify_send.h"
#include "orvnotify/orvnotify_web.h"
#include "support/LoopbackHttpEndpoint.hpp"
#include "support/TestEnv.hpp"

namespace {

using Json = nlohmann::json;

// Every row makes the same trip: parse the URL, compare the listed fields, write the masked URL,
// then write the whole URL and parse that again. The two written forms are checked separately
// because the masked one cannot be read back into the same secret.
TEST(HostedRequest, EachSchemeReadsItsUrlIntoFieldsAndWritesItBackMasked) {
  struct Case {
    // Holds only the keys a row cares about. In the ntfys row, for example, severity is missing
    // here and is covered by the masked URL instead.
    const char* url;
    const char* channel;
    Json fields;  // a subset of the request's keys
    const char* masked;
  };
  // The expected masked URLs also fix the order in which query keys are written. In the teams row
  // sig leaves the query for a field of its own, so query keeps just api-version=1 and the masked
  // URL puts sig first.
  const Case cases[] = {
      {"slack://T0001/B0001/Secret1", "slack", {{"team", "T0001"}, {"hook", "B0001"}, {"token", "Secret1"}},
       "slack://T0001/B0001/****"},
      {"discord://1234/Tok", "discord", {{"webhook_id", "1234"}, {"token", "Tok"}}, "discord://1234/****"},
      {"tgram://110201543:AAHdq/-1001/@ch", "tgram", {{"bot_token", "110201543:AAHdq"}, {"chat", {"-1001", "@ch"}}},
       "tgram://110201543:****/-1001/@ch"},
      {"ntfys://tk@ntfy.example:8443/alerts?severity=error", "ntfy",
       {{"host", "ntfy.example"}, {"port", 8443}, {"topic", "alerts"}, {"token", "tk"}, {"secure", true}},
       "ntfys://****@ntfy.example:8443/alerts?severity=error"},
      {"gotify://push.example/AppTok", "gotify", {{"host", "push.example"}, {"token", "AppTok"}},
       "gotify://push.example/****"},
      {"pover://UserK@AppT", "pover", {{"user_key", "UserK"}, {"token", "AppT"}}, "pover://****@****"},
      {"pagerduty://Rk?action=resolve&dedup=d1", "pagerduty", {{"routing_key", "Rk"}, {"action", "resolve"}, {"dedup", "d1"}},
       "pagerduty://****?action=resolve&dedup=d1"},
      {"matrixs://syt@m.example/!r:example.org", "matrix", {{"access_token", "syt"}, {"room", "!r:example.org"}},
       "matrixs://****@m.example/!r:example.org"},
      {"teams://x.example/workflows/a/invoke?api-version=1&sig=S1g", "teams",
       {{"host", "x.example"}, {"path", "/workflows/a/invoke"}, {"query", "api-version=1"}, {"sig", "S1g"}},
       "teams://x.example/workflows/a/invoke?sig=****&api-version=1"},
      {"jsons://h.example/in?team=ops&secret_env=HOOK_KEY", "json",
       {{"host", "h.example"}, {"path", "/in"}, {"query", "team=ops"}, {"secure", true}},
       "jsons://h.example/in?secret_env=HOOK_KEY&team=ops"},
  };
  for (const Case& c : cases) {
    CRequest request;
    std::string error;
    ASSERT_EQ(RequestFromUrl(c.url, &request, &error), 0) << c.url << ": " << error;
    EXPECT_EQ(request.Channel(), c.channel);
    Json keys;
    ASSERT_EQ(request.ToJson(false, false, &keys, &error), 0);
    // A key the request lacks reads as null here and so fails the comparison. Keys the request has
    // beyond the listed ones are not looked at.
    for (const auto& field : c.fields.items()) EXPECT_EQ(keys[field.key()], field.value()) << c.url << " " << field.key();
    EXPECT_EQ(UrlFromRequest(request, false), c.masked) << c.url;
    // Written back whole, it reads as the same request.
    CRequest again;
    // Passing true writes the secrets in clear, which is what lets the second parse rebuild an
    // equal request.
    ASSERT_EQ(RequestFromUrl(UrlFromRequest(request, true), &again, &error), 0) << error;
    EXPECT_TRUE(again == request) << UrlFromRequest(request, true);
  }
}

// The third part of the slack URL is the token, so resolving for the outbox must fail with its own
// code, even though the same URL parses without error in the test above.
TEST(HostedRequest, TheOutboxRefusesATokenWrittenInline) {
  char* out = nullptr;
  EXPECT_EQ(ORVNotifyRequestResolve(R"({"dest": "slack://T0001/B0001/Secret1"})", "", ORV_REQUEST_FOR_OUTBOX, &out),
            ORV_DEST_INLINE_SECRET);
  ORVNotifyFreeText(out);
}

class HostedDelivery : public testing::Test {
 protected:
  // Each call overwrites the one destinations.toml in the fixture's directory, so a test has one
  // configuration at a time. The returned path is what Send expects.
  std::string Config(const std::string& entries) {
    orvtest::WriteFile(m_dir.File("destinations.toml"), entries);
    return m_dir.File("destinations.toml");
  }
  // Sends through the C export and returns its code. The outcome is parsed without exceptions, so
  // malformed text gives a discarded value and missing text an empty object.
  int Send(const Json& request, const std::string& config, Json* outcome) {
    char* text = nullptr;
    const int rc = ORVNotifyRequestSend(request.dump().c_str(), config.c_str(), 0, &text);
    *outcome = Json::parse(text != nullptr ? text : "{}", nullptr, false);
    // The text belongs to the library's allocator and goes back through its own free function,
    // after the parse has copied what it needs.
    ORVNotifyFreeText(text);
    return rc;
  }
  orvtest::TempDir m_dir;
};

// The configured URL stops after team and hook; token_file supplies the third part, and base
// points the service at the loopback receiver.
TEST_F(HostedDelivery, AConfiguredDestinationWithItsSecretInAFile) {
  orvtest::LoopbackHttpEndpoint receiver([&](const orvtest::HttpExchange&) {
    orvtest::HttpAnswer a;
    a.body = "ok";
    return a;
  });
  orvtest::WriteFile(m_dir.File("token"), "SecretFromFile\n");
  const std::string config = Config("[destinations.ops-chat]\nurl = \"slack://T0001/B0001\"\ntoken_file = \"" +
                                    m_dir.File("token") + "\"\nbase = \"" + receiver.Url("") + "\"\n");
  Json outcome;
  EXPECT_EQ(Send({{"dest", "ops-chat"}, {"title", "t"}, {"body", "b"}}, config, &outcome), 0) << outcome.dump();
  ASSERT_EQ(receiver.Requests().size(), 1u);
  // The file ends in a newline but the request target does not, so the line end must be stripped
  // before the token enters the path.
  EXPECT_EQ(receiver.Requests()[0].target, "/services/T0001/B0001/SecretFromFile");
}

// The rows run from lowest to highest severity against one receiver, which keeps its requests for
// the whole test.
TEST_F(HostedDelivery, MinSeverityLeavesOutWhatIsLowerAndSeverityReachesTheService) {
  orvtest::LoopbackHttpEndpoint receiver([&](const orvtest::HttpExchange&) { return orvtest::HttpAnswer(); });
  const std::string config = Config("[destinations.pager]\nurl = \"ntfy://127.0.0.1:" +
                                    std::to_string(receiver.Port()) + "/ops\"\nmin_severity = \"error\"\n");
  struct Case {
    const char* severity;
    int code;
    const char* priority;  // "" when nothing is sent
  };
  const Case cases[] = {{"info", ORV_WEB_LEFT_OUT, ""}, {"warning", ORV_WEB_LEFT_OUT, ""}, {"error", 0, "5"},
                        {"critical", 0, "5"}};
  // Counts the deliveries expected so far: 0 after info and warning, 1 after error, 2 after
  // critical. A request sent for a left-out row would make the count at the error row wrong.
  size_t sent = 0;
  for (const Case& c : cases) {
    Json outcome;
    EXPECT_EQ(Send({{"dest", "pager"}, {"title", "t"}, {"body", "b"}, {"severity", c.severity}}, config, &outcome),
              c.code)
        << c.severity << " " << outcome.dump();
    if (*c.priority == '\0') continue;
    ASSERT_EQ(receiver.Requests().size(), ++sent);
    EXPECT_EQ(receiver.Requests().back().Header("priority"), c.priority);
  }
}

// The destination allows 2 seconds while the service asks for 90, so the call must report the rate
// limit instead of waiting, and pass the 90 on to the caller.
TEST_F(HostedDelivery, RateLimitBeyondTheBudgetNamesTheWait) {
  orvtest::LoopbackHttpEndpoint receiver([&](const orvtest::HttpExchange&) {
    orvtest::HttpAnswer a;
    a.status = 429;
    a.fields.emplace_back("Retry-After", "90");
    return a;
  });
  Json outcome;
  EXPECT_EQ(Send({{"dest", "discord://1/T?timeout=2&base=" + receiver.Url("")}, {"body", "b"}}, "", &outcome),
            ORV_WEB_RATE_LIMITED);
  // The default of -1 makes a missing key fail the comparison.
  EXPECT_EQ(outcome.value("retry_after_s", -1), 90);
  // The outcome names the destination with its token masked, and base comes before timeout
  // although the URL gave them the other way round.
  EXPECT_EQ(outcome.value("dest", ""), "discord://1/****?base=" + receiver.Url("") + "&timeout=2");
}

}  // namespace

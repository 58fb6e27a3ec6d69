// Every hosted service against a loopback receiver that checks the request shape the
// service documents and answers in the service's own forms: a table of services, each
// run through the same cases (delivered, refused with the service's error text,
// rate-limited within and beyond the time budget, a text over the service's limit).
#include "source/notify/hosted/ServiceCall.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>

#include "orvnotify/orvnotify_web.h"
#include "source/notify/discord/DiscordService.hpp"
#include "source/notify/gotify/GotifyService.hpp"
#include "source/notify/json/JsonWebhookService.hpp"
#include "source/notify/matrix/MatrixService.hpp"
#include "source/notify/ntfy/NtfyService.hpp"
#include "source/notify/pagerduty/PagerDutyService.hpp"
#include "source/notify/pover/PushoverService.hpp"
#include "source/notify/slack/SlackService.hpp"
#include "source/notify/teams/TeamsService.hpp"
#include "source/notify/tgram/TelegramService.hpp"
#include "source/util/text/Utf8Text.hpp"
#include "support/LoopbackHttpEndpoint.hpp"

namespace {

using hosted::DeliveryResult;
using hosted::Notification;
using hosted::ServiceMaker;
using Json = nlohmann::json;
using orvtest::HttpAnswer;
using orvtest::LoopbackHttpEndpoint;
using orvtest::HttpExchange;

const char kTitle[] = "Disk full";
const char kBody[] = "db1: / at 97% <&>";

// The last argument turns parse exceptions off, so malformed JSON gives a discarded value instead
// of throwing out of the parser.
Json BodyOf(const HttpExchange& r) { return Json::parse(r.body, nullptr, false); }

// Only the start of the header is compared, so a parameter such as a charset after the media type
// is accepted.
bool IsJson(const HttpExchange& r) { return r.Header("content-type").find("application/json") == 0; }

// "" when the condition holds, else the reason.
std::string Need(bool condition, const std::string& what) { return condition ? std::string() : what; }

// The first failed check of a list.
std::string FirstOf(std::initializer_list<std::string> checks) {
  // The list is complete before this loop starts, so every Need argument has already been
  // evaluated. An earlier check therefore cannot protect a later one: an expression that indexes
  // into JSON needs its own guard, as the teams row does with !a.empty().
  for (const std::string& check : checks)
    if (!check.empty()) return check;
  return std::string();
}

HttpAnswer Answer(int status, const std::string& body, const std::string& retryAfter = std::string()) {
  HttpAnswer a;
  a.status = status;
  a.body = body;
  // An empty body, or one that does not begin with '{', is labelled as plain text; a JSON object
  // keeps the default content type of HttpAnswer. An empty retryAfter adds no header at all.
  if (body.empty() || body[0] != '{') a.contentType = "text/plain";
  if (!retryAfter.empty()) a.fields.emplace_back("Retry-After", retryAfter);
  return a;
}

// One row of the service table. The functions are called while a test runs: url once the
// receiver's port is known, shape and shownText on a request that arrived, and limited with the
// wait a test wants to see.
struct ServiceCase {
  const char* name;
  ServiceMaker maker;
  std::function<std::string(int port)> url;  // a destination at the receiver's port
  // "" when the request is the documented one for the test notification.
  std::function<std::string(const HttpExchange&)> shape;
  HttpAnswer success;
  HttpAnswer refusal;
  std::string refusalText;  // the service's error text, as the result's text
  // HTTP failures are reported as ORVNOTIFY_WEB_STATUS_BASE minus the status, so a 403 is expected
  // as the base - 403.
  int refusalCode;
  // A 429 in the service's form asking for seconds.
  std::function<HttpAnswer(int seconds)> limited;
  // The text the service shows (where its limit applies), its limit and unit (0: none).
  std::function<std::string(const HttpExchange&)> shownText;
  // Counted in the unit below. With 0 the cut test expects the whole text to arrive instead.
  size_t limit;
  utf8::Unit unit;
};

// A query option that sends a service to the receiver while the rest of the URL keeps its usual
// form. The ntfy, gotify, matrix and json rows don't use it, since their URLs name a host and port
// themselves.
std::string Base(int port) { return "base=http://127.0.0.1:" + std::to_string(port); }

// For services whose wait is given in the Retry-After header alone; the body stays empty.
HttpAnswer PlainLimited(int seconds) { return Answer(429, "", std::to_string(seconds)); }

// Built on the first call and kept until the program ends, so the references handed out by Case()
// stay valid. Tests refer to a row by its index, and the name generator reads the same table.
const std::vector<ServiceCase>& Cases() {
  static const std::vector<ServiceCase> cases = {
      {"slack", hosted::MakeSlackService,
       [](int port) { return "slack://T000/B000/XXXXSECRET?" + Base(port); },
       [](const HttpExchange& r) {
         // The title becomes a bold first line between asterisks, and the three characters &, <
         // and > are escaped: the "<&>" at the end of kBody must arrive as "&lt;&amp;&gt;".
         const Json j = BodyOf(r);
         return FirstOf({Need(r.method == "POST", "method"),
                         Need(r.target == "/services/T000/B000/XXXXSECRET", "path"), Need(IsJson(r), "type"),
                         Need(j.value("text", "") == "*Disk full*\ndb1: / at 97% &lt;&amp;&gt;", "text")});
       },
       Answer(200, "ok"), Answer(403, "invalid_token"), "invalid_token", ORVNOTIFY_WEB_STATUS_BASE - 403,
       PlainLimited, [](const HttpExchange& r) { return BodyOf(r).value("text", ""); }, 0,
       utf8::Unit::kCodePoints},
      {"discord", hosted::MakeDiscordService,
       [](int port) { return "discord://123456/TOKENSECRET?" + Base(port); },
       [](const HttpExchange& r) {
         // Title and body share one field, joined by a newline, and "<&>" goes through unescaped,
         // unlike in the slack row.
         return FirstOf(
             {Need(r.method == "POST", "method"),
              Need(r.target == "/api/webhooks/123456/TOKENSECRET", "path"), Need(IsJson(r), "type"),
              Need(BodyOf(r).value("content", "") == std::string(kTitle) + "\n" + kBody, "content")});
       },
       Answer(204, ""), Answer(404, R"({"message": "Unknown Webhook", "code": 10015})"), "Unknown Webhook",
       ORVNOTIFY_WEB_STATUS_BASE - 404,
       // The body's wait goes first: the header here asks for far more.
       [](int s) {
         // For a wait of 1 the body says 1.0 and the header 600. Had the service obeyed the
         // header, the wait would overrun the 20 second budget and the waited-out test would fail.
         // For 120 both carry the same number.
         return Answer(429,
                       R"({"message": "You are being rate limited.", "retry_after": )" + std::to_string(s) +
                           R"(.0, "global": false})",
                       s < 10 ? "600" : std::to_string(s));
       },
       [](const HttpExchange& r) { return BodyOf(r).value("content", ""); }, 2000,
       utf8::Unit::kCodePoints},
      {"tgram", hosted::MakeTelegramService,
       [](int port) { return "tgram://110201543:AAHSECRET/-1001234/@alerts?" + Base(port); },
       [](const HttpExchange& r) {
         const Json j = BodyOf(r);
         // The destination lists two chats, and each gets a request of its own. The numeric one
         // must be sent as a JSON number and the named one as a string, so either form is accepted
         // here.
         const bool chat = j.contains("chat_id") && (j["chat_id"] == -1001234 || j["chat_id"] == "@alerts");
         return FirstOf({Need(r.method == "POST", "method"),
                         Need(r.target == "/bot110201543:AAHSECRET/sendMessage", "path"),
                         Need(IsJson(r), "type"), Need(chat, "chat_id"),
                         Need(j.value("text", "") == std::string(kTitle) + "\n" + kBody, "text")});
       },
       Answer(200, R"({"ok": true, "result": {"message_id": 1}})"),
       Answer(400, R"({"ok": false, "error_code": 400, "description": "Bad Request: chat not found"})"),
       "Bad Request: chat not found", ORVNOTIFY_WEB_STATUS_BASE - 400,
       [](int s) {
         // The wait stands in parameters.retry_after, with no Retry-After header, so the service
         // has to read it from the body.
         return Answer(
             429, R"({"ok": false, "error_code": 429, "description": "Too Many Requests: retry after )" +
                      std::to_string(s) + R"(", "parameters": {"retry_after": )" + std::to_string(s) + "}}");
       },
       [](const HttpExchange& r) { return BodyOf(r).value("text", ""); }, 4096, utf8::Unit::kUtf16},
      {"ntfy", hosted::MakeNtfyService,
       [](int port) { return "ntfy://tkSECRET@127.0.0.1:" + std::to_string(port) + "/alerts"; },
       [](const HttpExchange& r) {
         // This request is not JSON: the body is the bare text, while title, priority and token
         // travel in headers. Send uses a warning, which has to arrive as priority 4.
         return FirstOf({Need(r.method == "POST", "method"), Need(r.target == "/alerts", "path"),
                         Need(r.body == kBody, "body"), Need(r.Header("title") == kTitle, "title"),
                         Need(r.Header("priority") == "4", "priority"),
                         Need(r.Header("authorization") == "Bearer tkSECRET", "token")});
       },
       Answer(200, R"({"id": "hwQ2YpKdmg", "event": "message", "topic": "alerts"})"),
       Answer(
           403,
           R"({"code": 40301, "http": 403, "error": "forbidden", "link": "https://ntfy.sh/docs/publish/#authentication"})"),
       "forbidden", ORVNOTIFY_WEB_STATUS_BASE - 403,
       [](int s) {
         // The JSON body gives a reason but no wait; the seconds are in the header only.
         return Answer(429, R"({"code": 42901, "http": 429, "error": "limit reached: too many requests"})",
                       std::to_string(s));
       },
       [](const HttpExchange& r) { return r.body; }, 0, utf8::Unit::kCodePoints},
      {"gotify", hosted::MakeGotifyService,
       [](int port) { return "gotify://127.0.0.1:" + std::to_string(port) + "/AppTokenSECRET"; },
       [](const HttpExchange& r) {
         // The token goes in the x-gotify-key header and must not show up in the path, which is
         // exactly /message. A warning maps to priority 5. The refusal below expects "error" and
         // "errorDescription" joined by a colon and a space.
         const Json j = BodyOf(r);
         return FirstOf({Need(r.method == "POST", "method"), Need(r.target == "/message", "path"),
                         Need(IsJson(r), "type"), Need(r.Header("x-gotify-key") == "AppTokenSECRET", "key"),
                         Need(j.value("title", "") == kTitle, "title"),
                         Need(j.value("message", "") == kBody, "message"),
                         Need(j.value("priority", 0) == 5, "priority")});
       },
       Answer(200, R"({"id": 25, "appid": 5, "message": "x", "title": "x", "priority": 5})"),
       Answer(
           401,
           R"({"error": "Unauthorized", "errorCode": 401, "errorDescription": "you need to provide a valid access token or user credentials to access this api"})"),
       "Unauthorized: you need to provide a valid access token or user credentials to access this api",
       ORVNOTIFY_WEB_STATUS_BASE - 401, PlainLimited,
       [](const HttpExchange& r) { return BodyOf(r).value("message", ""); }, 0, utf8::Unit::kCodePoints},
      {"pover", hosted::MakePushoverService,
       [](int port) { return "pover://UserKeySECRET@AppTokenSECRET?" + Base(port); },
       [](const HttpExchange& r) {
         // A warning maps to priority 0 here, so the fallback for a missing field is -9: with 0 as
         // the fallback, a request without any priority would pass.
         const Json j = BodyOf(r);
         return FirstOf({Need(r.method == "POST", "method"), Need(r.target == "/1/messages.json", "path"),
                         Need(IsJson(r), "type"), Need(j.value("token", "") == "AppTokenSECRET", "token"),
                         Need(j.value("user", "") == "UserKeySECRET", "user"),
                         Need(j.value("message", "") == kBody, "message"),
                         Need(j.value("title", "") == kTitle, "title"),
                         Need(j.value("priority", -9) == 0, "priority")});
       },
       Answer(200, R"({"status": 1, "request": "647d2300-702c-4b38-8b2f-d56326ae460b"})"),
       Answer(
           400,
           R"({"user": "invalid", "errors": ["user identifier is invalid"], "status": 0, "request": "5042853c"})"),
       "user identifier is invalid", ORVNOTIFY_WEB_STATUS_BASE - 400, PlainLimited,
       [](const HttpExchange& r) { return BodyOf(r).value("message", ""); }, 1024,
       utf8::Unit::kCodePoints},
      {"pagerduty", hosted::MakePagerDutyService,
       [](int port) { return "pagerduty://RoutingKeySECRET?dedup=disk-db1&" + Base(port); },
       [](const HttpExchange& r) {
         // The title alone becomes the summary, and the body moves to custom_details. The dedup
         // option of the URL must come out as dedup_key. For source any non-empty value will do.
         // In the refusal, the first entry of "errors" is expected after the message.
         const Json j = BodyOf(r);
         const Json p = j.value("payload", Json::object());
         return FirstOf(
             {Need(r.method == "POST", "method"), Need(r.target == "/v2/enqueue", "path"),
              Need(IsJson(r), "type"), Need(j.value("routing_key", "") == "RoutingKeySECRET", "routing_key"),
              Need(j.value("event_action", "") == "trigger", "event_action"),
              Need(j.value("dedup_key", "") == "disk-db1", "dedup_key"),
              Need(p.value("summary", "") == kTitle, "summary"),
              Need(!p.value("source", "").empty(), "source"),
              Need(p.value("severity", "") == "warning", "severity"),
              Need(p.value("custom_details", Json::object()).value("body", "") == kBody, "custom_details")});
       },
       Answer(202, R"({"status": "success", "message": "Event processed", "dedup_key": "disk-db1"})"),
       Answer(
           400,
           R"({"status": "invalid event", "message": "Event object is invalid", "errors": ["'payload.severity' is missing or blank"]})"),
       "Event object is invalid: 'payload.severity' is missing or blank", ORVNOTIFY_WEB_STATUS_BASE - 400,
       PlainLimited,
       [](const HttpExchange& r) {
         // The limit of 1024 applies to the summary, which is made from the title. That is why the
         // cut test passes its long text as the title too.
         return BodyOf(r).value("payload", Json::object()).value("summary", "");
       },
       1024, utf8::Unit::kCodePoints},
      {"matrix", hosted::MakeMatrixService,
       [](int port) {
         return "matrix://syt_SECRET@127.0.0.1:" + std::to_string(port) + "/!room:example.org";
       },
       [](const HttpExchange& r) {
         const Json j = BodyOf(r);
         // The room id is percent-encoded in the path: '!' becomes %21 and ':' becomes %3A. What
         // follows "msg_" is the transaction id of the request, which the test can't know, so only
         // this prefix is compared.
         const std::string prefix = "/_matrix/client/v3/rooms/%21room%3Aexample.org/send/m.room.message/msg_";
         return FirstOf({Need(r.method == "PUT", "method"),
                         Need(r.target.compare(0, prefix.size(), prefix) == 0, "path"),
                         Need(IsJson(r), "type"),
                         Need(r.Header("authorization") == "Bearer syt_SECRET", "token"),
                         Need(j.value("msgtype", "") == "m.text", "msgtype"),
                         Need(j.value("body", "") == std::string(kTitle) + "\n" + kBody, "body")});
       },
       Answer(200, R"({"event_id": "$YUwRidLecu:example.com"})"),
       Answer(403, R"({"errcode": "M_FORBIDDEN", "error": "You are not in this room."})"),
       "M_FORBIDDEN: You are not in this room.", ORVNOTIFY_WEB_STATUS_BASE - 403,
       [](int s) {
         // This wait is in milliseconds: 1 second is written as 1000 and 120 seconds as 120000.
         // The result must still report 120, so the service has to convert it.
         return Answer(429,
                       R"({"errcode": "M_LIMIT_EXCEEDED", "error": "Too many requests", "retry_after_ms": )" +
                           std::to_string(s * 1000) + "}");
       },
       [](const HttpExchange& r) { return BodyOf(r).value("body", ""); }, 0, utf8::Unit::kCodePoints},
      {"teams", hosted::MakeTeamsService,
       [](int port) {
         // api-version and sig belong to the destination and must reach the receiver unchanged and
         // in this order. The base option is meant for the library and must be gone from the
         // request target that shape compares.
         return "teams://example.webhook.office.com:443/workflows/abc/triggers/manual/paths/"
                "invoke?api-version=2016-06-01&sig=SigSECRET&" +
                Base(port);
       },
       [](const HttpExchange& r) {
         const Json j = BodyOf(r);
         const Json a = j.value("attachments", Json::array());
         // Falls back to an empty object when there is no attachment, so a wrong request ends in a
         // named mismatch and not in an access past the end of the array.
         const Json c = a.empty() ? Json::object() : a[0].value("content", Json::object());
         const Json blocks = c.value("body", Json::array());
         return FirstOf(
             {Need(r.method == "POST", "method"),
              Need(r.target ==
                       "/workflows/abc/triggers/manual/paths/invoke?api-version=2016-06-01&sig=SigSECRET",
                   "path"),
              Need(IsJson(r), "type"), Need(j.value("type", "") == "message", "type"),
              Need(!a.empty() && a[0].value("contentType", "") == "application/vnd.microsoft.card.adaptive",
                   "contentType"),
              Need(c.value("type", "") == "AdaptiveCard" && c.value("version", "") == "1.4", "card"),
              Need(blocks.size() == 2 && blocks[0].value("text", "") == kTitle &&
                       blocks[1].value("text", "") == kBody,
                   "blocks")});
       },
       Answer(202, ""),
       Answer(
           400,
           R"({"error": {"code": "TriggerInputSchemaMismatch", "message": "The input body for trigger 'manual' did not match its schema definition."}})"),
       "The input body for trigger 'manual' did not match its schema definition.",
       ORVNOTIFY_WEB_STATUS_BASE - 400, PlainLimited,
       [](const HttpExchange& r) {
         const Json a = BodyOf(r).value("attachments", Json::array());
         // The card holds the title block first and the body block last, so back() picks the body
         // text.
         return a.empty() ? std::string() : a[0]["content"]["body"].back().value("text", "");
       },
       0, utf8::Unit::kCodePoints},
      {"json", hosted::MakeJsonWebhookService,
       [](int port) { return "json://127.0.0.1:" + std::to_string(port) + "/hook?team=ops"; },
       [](const HttpExchange& r) {
         const Json j = BodyOf(r);
         // Checked by shape, since the time itself is unknown: YYYY-MM-DDTHH:MM:SSZ has 20
         // characters, with 'T' at index 10 and 'Z' at the end. The query of the destination must
         // be kept in the target. The plain-text refusal of this row ends in a newline that the
         // expected text no longer has.
         const std::string stamp = j.value("timestamp", "");
         return FirstOf({Need(r.method == "POST", "method"), Need(r.target == "/hook?team=ops", "path"),
                         Need(IsJson(r), "type"), Need(j.value("title", "") == kTitle, "title"),
                         Need(j.value("body", "") == kBody, "body"),
                         Need(j.value("severity", "") == "warning", "severity"),
                         Need(stamp.size() == 20 && stamp[10] == 'T' && stamp.back() == 'Z', "timestamp"),
                         Need(!j.value("source", "").empty(), "source")});
       },
       Answer(200, ""), Answer(500, "database down\n"), "database down", ORVNOTIFY_WEB_STATUS_BASE - 500,
       PlainLimited, [](const HttpExchange& r) { return BodyOf(r).value("body", ""); }, 0,
       utf8::Unit::kCodePoints},
  };
  return cases;
}

// Uses the row's name as the suffix of the test name, so a failure reads as ".../slack" and not as
// a number. GoogleTest accepts only letters, digits and underscores here, and each name must be
// unique.
std::string NameOf(const testing::TestParamInfo<size_t>& info) { return Cases()[info.param].name; }

// The parameter is an index into Cases(), so each TEST_P below runs once for every row the
// instantiation covers.
class ServiceCallTest : public testing::TestWithParam<size_t> {
 protected:
  const ServiceCase& Case() const { return Cases()[GetParam()]; }

  // Delivers one notification to the service at the receiver; extra is appended to the
  // URL's query.
  int Send(LoopbackHttpEndpoint& receiver, const std::string& extra, DeliveryResult* result,
           const std::string& title = kTitle, const std::string& body = kBody) {
    std::string text = Case().url(receiver.Port());
    // The slack URL already has a query and takes "&timeout=20", while the ntfy URL has none and
    // takes "?timeout=20".
    if (!extra.empty()) text += (text.find('?') == std::string::npos ? "?" : "&") + extra;
    hosted::ServiceURL url;
    std::string error;
    // Gives up before a service exists; result and m_masked are then left as they were.
    if (!hosted::ParseServiceURL(text, &url, &error)) return -1;
    std::unique_ptr<hosted::HostedService> service;
    int code = Case().maker(url, hosted::OptionsOf(url), &service, &error);
    // EXPECT is used and followed by a return because the ASSERT macros work only in functions
    // that return void.
    EXPECT_EQ(code, 0) << error;
    if (code != 0) return code;
    // Copied now, since the service is destroyed when Send returns and the test looks at the
    // masked form afterwards.
    m_masked = service->MaskedURL();
    // The severity is always a warning here. The table depends on it: priority 4 for ntfy, 5 for
    // gotify, 0 for pover, and "warning" for pagerduty and json.
    const Notification n = Notification::Make(title, body, hosted::Severity::kWarning);
    return hosted::Deliver(*service, n, result);
  }

  std::string m_masked;
};

TEST_P(ServiceCallTest, DeliversTheDocumentedRequest) {
  // Starts as a failure text, so the test can't pass if the receiver is never called. A mismatch
  // is also answered with 400, which makes Send fail. That matters for Telegram, whose second
  // request overwrites the mismatch found in the first.
  std::string mismatch = "no request";
  LoopbackHttpEndpoint receiver([&](const HttpExchange& r) {
    mismatch = Case().shape(r);
    return mismatch.empty() ? Case().success : Answer(400, "shape: " + mismatch);
  });
  DeliveryResult result;
  EXPECT_EQ(Send(receiver, "", &result), 0) << result.text;
  EXPECT_EQ(mismatch, "");
  // Telegram sends once per chat.
  EXPECT_EQ(receiver.Requests().size(), std::string(Case().name) == "tgram" ? 2u : 1u);
  // No secret of the destination appears where it is shown.
  EXPECT_EQ(m_masked.find("SECRET"), std::string::npos) << m_masked;
}

TEST_P(ServiceCallTest, RefusalCarriesTheServiceErrorText) {
  // Each request is refused, so for Telegram both chats fail and the shared error text is expected
  // whichever chat it is taken from.
  LoopbackHttpEndpoint receiver([&](const HttpExchange&) { return Case().refusal; });
  DeliveryResult result;
  EXPECT_EQ(Send(receiver, "", &result), Case().refusalCode);
  EXPECT_EQ(result.text, Case().refusalText);
}

TEST_P(ServiceCallTest, RateLimitWithinTheBudgetIsWaitedOutOnce) {
  // Only the very first request is limited; whatever follows succeeds.
  int seen = 0;
  LoopbackHttpEndpoint receiver(
      [&](const HttpExchange&) { return ++seen == 1 ? Case().limited(1) : Case().success; });
  DeliveryResult result;
  const auto start = std::chrono::steady_clock::now();
  // A wait of 1 second fits well into a budget of 20, so the call must sleep and try again instead
  // of failing.
  EXPECT_EQ(Send(receiver, "timeout=20", &result), 0) << result.text;
  const auto waited = std::chrono::steady_clock::now() - start;
  // 50 ms less than the second asked for, to allow for clock rounding; an immediate retry would
  // still fall far below it.
  EXPECT_GE(waited, std::chrono::milliseconds(950));
  // For Telegram that is the limited request, its retry, and one request for the second chat. The
  // other services need the limited request and its retry.
  const size_t perCall = std::string(Case().name) == "tgram" ? 3u : 2u;  // the second chat goes once
  EXPECT_EQ(receiver.Requests().size(), perCall);
}

TEST_P(ServiceCallTest, RateLimitBeyondTheBudgetFailsWithTheWait) {
  LoopbackHttpEndpoint receiver([&](const HttpExchange&) { return Case().limited(120); });
  DeliveryResult result;
  // 120 seconds can't fit into a budget of 5, so the call reports the wait to the caller without
  // sleeping through it. The single request expected below holds for Telegram too: its second chat
  // is not tried after this failure.
  EXPECT_EQ(Send(receiver, "timeout=5", &result), ORV_WEB_RATE_LIMITED);
  EXPECT_EQ(result.retryAfterS, 120);
  EXPECT_EQ(receiver.Requests().size(), 1u);
}

TEST_P(ServiceCallTest, TextOverTheLimitIsCutOnACharacterWithAMark) {
  std::string shown;
  LoopbackHttpEndpoint receiver([&](const HttpExchange& r) {
    shown = Case().shownText(r);
    return Case().success;
  });
  // Characters of two UTF-16 units and four bytes each, so a cut by bytes or by code
  // points shows; as title and body, since some services limit one, some the other.
  std::string body;
  // 5000 characters make 20000 bytes and 10000 UTF-16 units, above every limit in the table in any
  // of these units.
  for (int i = 0; i < 5000; ++i) body += "\xF0\x9F\x94\xA5";
  DeliveryResult result;
  ASSERT_EQ(Send(receiver, "", &result, body, body), 0) << result.text;
  // Checks that the cut did not split a character and leave stray bytes behind.
  EXPECT_EQ(utf8::WellFormed(shown), shown);
  // Without a limit the whole body must arrive. It is searched for, not compared, because some
  // services put the title in front of it in the same field.
  if (Case().limit == 0) {
    EXPECT_NE(shown.find(body), std::string::npos);
    return;
  }
  // Counted in code points, the cut text fills the limit exactly, mark included. In UTF-16 it
  // can't: the characters take two units each and the mark an odd number, so the best fit under
  // 4096 is 4095.
  EXPECT_EQ(utf8::Count(shown, Case().unit), Case().limit - (Case().unit == utf8::Unit::kUtf16 ? 1 : 0));
  // The mark is three bytes long in UTF-8, hence the last three bytes of the text.
  EXPECT_EQ(shown.substr(shown.size() - 3), utf8::kCutMark);
}

// The end of Range is exclusive: 0 to 9 covers the ten rows of the table. A new row is not run
// until this number is raised as well.
INSTANTIATE_TEST_SUITE_P(Services, ServiceCallTest, testing::Range<size_t>(0, 10), NameOf);

}  // namespace

namespace {

// One service's answer beyond the table's forms.
int SendTo(const std::string& text, hosted::ServiceMaker maker, hosted::DeliveryResult* result) {
  // Like Send in the fixture, but with a full URL and maker from the caller, an info severity, and
  // no check of its own: a parse failure gives -1 and a maker's error code is passed on for the
  // test to judge.
  hosted::ServiceURL url;
  std::string error;
  if (!hosted::ParseServiceURL(text, &url, &error)) return -1;
  std::unique_ptr<hosted::HostedService> service;
  const int code = maker(url, hosted::OptionsOf(url), &service, &error);
  if (code != 0) return code;
  return hosted::Deliver(*service, hosted::Notification::Make(kTitle, kBody, hosted::Severity::kInfo), result);
}

TEST(ServiceCall, ARedirectIsAFailureAndNotFollowed) {
  orvtest::LoopbackHttpEndpoint receiver([](const HttpExchange&) {
    HttpAnswer a = Answer(307, "");
    // Names an address other than the receiver's. The expected code is that of the 307 itself, so
    // a client that went on to this address would report some other outcome.
    a.fields.emplace_back("Location", "http://127.0.0.2:9/elsewhere");
    return a;
  });
  hosted::DeliveryResult result;
  EXPECT_EQ(SendTo("gotify://127.0.0.1:" + std::to_string(receiver.Port()) + "/AppToken", hosted::MakeGotifyService,
                   &result),
            ORVNOTIFY_WEB_STATUS_BASE - 307);
  EXPECT_EQ(receiver.Requests().size(), 1u);
}

TEST(ServiceCall, ASuccessStatusWithoutTheServiceVerdictIsRefused) {
  // Telegram's "ok": false and Pushover's "status": 0 arrive with a 2xx only by mistake,
  // but they are still not a delivery.
  struct Case {
    std::string url;
    hosted::ServiceMaker maker;
    std::string body;
    std::string text;
  };
  // The handler reads this string through a reference, which lets one receiver serve all rows. It
  // must be set before each SendTo.
  std::string reply;
  orvtest::LoopbackHttpEndpoint receiver([&](const HttpExchange&) { return Answer(200, reply); });
  // Every URL below ends in this option, so it needs no '&' after it.
  const std::string base = "base=" + receiver.Url("");
  const Case cases[] = {
      {"tgram://1:A/5?" + base, hosted::MakeTelegramService, R"({"ok": false, "description": "Forbidden: bot was blocked"})",
       "Forbidden: bot was blocked"},
      {"pover://U@T?" + base, hosted::MakePushoverService, R"({"status": 0, "errors": ["application token is invalid"]})",
       "application token is invalid"},
      // PagerDuty's 200 is not its 202.
      {"pagerduty://K?" + base, hosted::MakePagerDutyService, R"({"status": "success", "message": "m"})", "m"},
  };
  for (const Case& c : cases) {
    reply = c.body;
    hosted::DeliveryResult result;
    // The HTTP status is 200 in each row, so the failure is reported as a service error and not as
    // a status code. In the pagerduty row even the body says "success": only the 202 counts, and
    // the text is taken from "message".
    EXPECT_EQ(SendTo(c.url, c.maker, &result), ORV_WEB_SERVICE_ERROR) << c.url;
    EXPECT_EQ(result.text, c.text);
  }
}

}  // namespace

namespace {

TEST(ServiceCall, OneChatRefusedLeavesTheOthersDelivered) {
  LoopbackHttpEndpoint receiver([](const HttpExchange& r) {
    // Looks for the chat id in the raw body. It can't match the other request, as neither "-1003"
    // nor the test's title and body contain "-1002".
    const bool unknown = r.body.find("-1002") != std::string::npos;
    return unknown ? Answer(400, R"({"ok": false, "error_code": 400, "description": "Bad Request: chat not found"})")
                   : Answer(200, R"({"ok": true, "result": {}})");
  });
  hosted::DeliveryResult result;
  // The refused chat comes first in the URL, so this also shows that a refusal does not stop the
  // chats after it. The call as a whole still returns the error of the failed chat.
  EXPECT_EQ(SendTo("tgram://1:A/-1002/-1003?base=" + receiver.Url(""), hosted::MakeTelegramService, &result),
            ORVNOTIFY_WEB_STATUS_BASE - 400);
  EXPECT_EQ(result.text, "Bad Request: chat not found");
  // Tells the caller that a failed call still reached one of the two chats, so repeating the whole
  // call would send that chat the message twice.
  EXPECT_EQ(result.delivered, 1);
  EXPECT_EQ(receiver.Requests().size(), 2u);
}

}  // namespace

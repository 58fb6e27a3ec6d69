// PagerDuty Events API v2 (developer.pagerduty.com, "Send an Alert Event"): POST
// /v2/enqueue with {"routing_key", "event_action", "dedup_key", "payload": {"summary" (at
// most 1024 characters), "source", "severity", "custom_details"}}; 202 with
// {"status": "success", "dedup_key"} is success, 400 {"status", "message", "errors"} an
// invalid event, 429 too many.
#include "source/notify/pagerduty/PagerDutyService.hpp"

#include "orvnotify/orvnotify_web.h"
#include "source/notify/hosted/ServiceText.hpp"
#include "source/util/text/Utf8Text.hpp"

namespace hosted {

namespace {

// Counted in code points, not bytes: Build cuts with utf8::Unit::kCodePoints, so 1024 three-byte
// characters pass whole.
constexpr size_t kMaxSummary = 1024;
// The expected value is written as JSON text, which is why the string carries its own quotes;
// Pushover's rules compare with a bare 1.
const AnswerRules kRules = {{202, 0, 0}, "/status", "\"success\"", {"/message", "/errors", nullptr},
                            nullptr,     1.0};

// Init runs first and turns the URL and options into the members that Build reads. Build is const
// and only appends a call, so one initialised service can build for several notifications.
class PagerDutyService : public HostedService {
 public:
  PagerDutyService() : HostedService(kRules) {}

  int Init(const ServiceURL& url, const ServiceOptions& options, std::string* error) {
    int code = ReadTransport(url.scheme, options, {"action", "dedup"}, error);
    if (code != 0) return code;
    if (url.authority.empty() || !url.segments.empty()) {
      *error = "pagerduty: the URL is pagerduty://ROUTINGKEY[?action=trigger|resolve&dedup=KEY]";
      return ORV_WEB_BAD_DESTINATION;
    }
    m_action = options.Get("action", "trigger");
    m_dedup = options.Get("dedup");
    // The comparison is exact, so "Trigger" is refused. A missing action has already become
    // "trigger" through the default above.
    if (m_action != "trigger" && m_action != "resolve") {
      *error = "pagerduty: action is trigger or resolve";
      return ORV_WEB_BAD_DESTINATION;
    }
    // A resolve names the alert it ends.
    if (m_action == "resolve" && m_dedup.empty()) {
      *error = "pagerduty: action=resolve needs dedup=KEY";
      return ORV_WEB_BAD_DESTINATION;
    }
    const std::string origin = OriginOf(options, "https://events.pagerduty.com", error);
    // An empty origin is the failure signal.
    if (origin.empty()) return ORV_WEB_BAD_DESTINATION;
    m_url = origin + "/v2/enqueue";
    m_key = url.authority;
    // The mask goes on a copy, after m_key has taken the real key; m_masked is the form without
    // it.
    ServiceURL masked = url;
    masked.authority = kMask;
    m_masked = MaskedText(masked, {});
    return 0;
  }

  int Build(const Notification& notification, std::vector<HttpCall>* calls) const override {
    // A notification without a title uses its body as the summary. The body is still sent in
    // custom_details, uncut, so text beyond the summary limit is kept there.
    const std::string& summary = notification.title.empty() ? notification.body : notification.title;
    Json document{{"routing_key", m_key},
                  {"event_action", m_action},
                  {"payload",
                   {{"summary", utf8::Cut(summary, kMaxSummary, utf8::Unit::kCodePoints)},
                    {"source", utf8::WellFormed(notification.source)},
                    {"severity", SeverityName(notification.severity)},
                    {"custom_details", {{"body", utf8::WellFormed(notification.body)}}}}}};
    // Left out when empty, which can only be a trigger, since Init refuses a resolve without a
    // key.
    if (!m_dedup.empty()) document["dedup_key"] = m_dedup;
    HttpCall call = JsonCall(document);
    // The routing key travels inside the JSON body, so the whole body is marked secret.
    call.bodySecret = true;
    calls->push_back(call);
    return 0;
  }

 private:
  std::string m_key;
  std::string m_action;
  std::string m_dedup;
};

}  // namespace

// The extern declaration in the header gives this const object external linkage; without that
// include it would be private to this file.
const ServiceMaker MakePagerDutyService = MakeService<PagerDutyService>;

}  // namespace hosted

// Slack incoming webhooks (api.slack.com/messaging/webhooks): a JSON body with "text" in
// Slack's mrkdwn, where "&", "<" and ">" must be written as HTML entities; 200 with the
// body "ok" is success, an error is a 4xx whose body is the error's name
// ("invalid_payload", "no_service", ...); 429 carries Retry-After.
#include "source/notify/slack/SlackService.hpp"

#include "orvnotify/orvnotify_web.h"
#include "source/notify/hosted/ServiceText.hpp"
#include "source/util/text/Utf8Text.hpp"

namespace hosted {

namespace {

const AnswerRules kRules = {{200, 0, 0}, nullptr, nullptr, {nullptr, nullptr, nullptr}, nullptr, 1.0};

std::string EscapeMrkdwn(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

class SlackService : public HostedService {
 public:
  SlackService() : HostedService(kRules) {}

  int Init(const ServiceURL& url, const ServiceOptions& options, std::string* error) {
    const int code = ReadTransport(url.scheme, options, {}, error);
    if (code != 0) return code;
    if (url.authority.empty() || url.segments.size() != 2) {
      *error = "slack: the URL is slack://T/B/X";
      return ORV_WEB_BAD_DESTINATION;
    }
    const std::string origin = OriginOf(options, "https://hooks.slack.com", error);
    if (origin.empty()) return ORV_WEB_BAD_DESTINATION;
    const std::string prefix =
        origin + "/services/" + PercentEncode(url.authority) + "/" + PercentEncode(url.segments[0]) + "/";
    m_url = prefix + PercentEncode(url.segments[1]);
    m_traced = prefix + kMask;
    ServiceURL masked = url;
    masked.segments[1] = kMask;
    m_masked = MaskedText(masked, {});
    return 0;
  }

  int Build(const Notification& notification, std::vector<HttpCall>* calls) const override {
    const std::string title = EscapeMrkdwn(utf8::WellFormed(notification.title));
    const std::string body = EscapeMrkdwn(utf8::WellFormed(notification.body));
    const std::string text = title.empty() ? body : "*" + title + "*" + (body.empty() ? "" : "\n" + body);
    calls->push_back(JsonCall(Json{{"text", text}}));
    return 0;
  }
};

}  // namespace

const ServiceMaker MakeSlackService = MakeService<SlackService>;

}  // namespace hosted

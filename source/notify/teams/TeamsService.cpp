// Teams Workflows webhooks ("Post to a channel when a webhook request is received"): a
// message with one Adaptive Card attachment (adaptivecards.io, schema 1.4) whose body
// holds the title and the text as TextBlocks; 202 (or 200) is success. The trigger
// URL's own query (api-version, sp, sv, sig) is sent as given; sig is its secret.
#include "source/notify/teams/TeamsService.hpp"

#include "orvnotify/orvnotify_web.h"
#include "source/notify/hosted/ServiceText.hpp"
#include "source/util/text/Utf8Text.hpp"

namespace hosted {

namespace {

const AnswerRules kRules = {{202, 200, 0}, nullptr, nullptr, {"/error/message", "/message", nullptr}, nullptr, 1.0};

Json TextBlock(const std::string& text, bool heading) {
  Json block{{"type", "TextBlock"}, {"text", text}, {"wrap", true}};
  if (heading) {
    block["weight"] = "Bolder";
    block["size"] = "Medium";
  }
  return block;
}

class TeamsService : public HostedService {
 public:
  int Init(const ServiceURL& url, const ServiceOptions& options, std::string* error) {
    ServiceOptions own;
    std::vector<std::pair<std::string, std::string>> target;
    SplitTargetQuery(url, options, {}, &own, &target);
    int code = ReadTransport(url.scheme, own, {}, error);
    if (code != 0) return code;
    const std::string origin = HostOrigin(url, "", own, error);
    if (origin.empty()) return ORV_WEB_BAD_DESTINATION;
    std::string path;
    for (const std::string& segment : url.segments) path += "/" + PercentEncode(segment);
    if (path.empty()) path = "/";
    m_url = origin + path + QueryText(target);
    ServiceURL masked = url;
    for (auto& option : target)
      if (option.first == "sig") option.second = kMask;
    for (auto& option : masked.query)
      if (option.first == "sig") option.second = kMask;
    m_traced = origin + path + QueryText(target);
    m_masked = MaskedText(masked, {});
    return 0;
  }

  int Build(const Notification& notification, std::vector<HttpCall>* calls) const override {
    HttpCall call;
    call.url = m_url;
    call.tracedUrl = m_traced;
    call.contentType = "application/json";
    Json body = Json::array();
    if (!notification.title.empty()) body.push_back(TextBlock(utf8::WellFormed(notification.title), true));
    if (!notification.body.empty()) body.push_back(TextBlock(utf8::WellFormed(notification.body), false));
    call.body = JsonText(Json{{"type", "message"},
                              {"attachments",
                               {{{"contentType", "application/vnd.microsoft.card.adaptive"},
                                 {"contentUrl", nullptr},
                                 {"content",
                                  {{"$schema", "http://adaptivecards.io/schemas/adaptive-card.json"},
                                   {"type", "AdaptiveCard"},
                                   {"version", "1.4"},
                                   {"body", body}}}}}}});
    calls->push_back(call);
    return 0;
  }

  const AnswerRules& Rules() const override { return kRules; }
  std::string MaskedURL() const override { return m_masked; }

 private:
  std::string m_url;
  std::string m_traced;
  std::string m_masked;
};

}  // namespace

int MakeTeamsService(const ServiceURL& url, const ServiceOptions& options, std::unique_ptr<HostedService>* service,
                     std::string* error) {
  return MakeService<TeamsService>(url, options, service, error);
}

}  // namespace hosted

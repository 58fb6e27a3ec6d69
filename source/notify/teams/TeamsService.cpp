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

const AnswerRules kRules = {{202, 200, 0}, nullptr, nullptr, {"/error/message", "/message", nullptr},
                            nullptr,       1.0};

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
  TeamsService() : HostedService(kRules) {}

  int Init(const ServiceURL& url, const ServiceOptions& options, std::string* error) {
    ServiceOptions own;
    std::vector<std::pair<std::string, std::string>> target;
    SplitTargetQuery(url, options, {}, &own, &target);
    int code = ReadTransport(url.scheme, own, {}, error);
    if (code != 0) return code;
    const std::string origin = HostOrigin(url, "", own, error);
    if (origin.empty()) return ORV_WEB_BAD_DESTINATION;
    const std::string path = url.PathText();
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
    Json body = Json::array();
    if (!notification.title.empty()) body.push_back(TextBlock(utf8::WellFormed(notification.title), true));
    if (!notification.body.empty()) body.push_back(TextBlock(utf8::WellFormed(notification.body), false));
    calls->push_back(JsonCall(Json{{"type", "message"},
                                   {"attachments",
                                    {{{"contentType", "application/vnd.microsoft.card.adaptive"},
                                      {"contentUrl", nullptr},
                                      {"content",
                                       {{"$schema", "http://adaptivecards.io/schemas/adaptive-card.json"},
                                        {"type", "AdaptiveCard"},
                                        {"version", "1.4"},
                                        {"body", body}}}}}}}));
    return 0;
  }
};

}  // namespace

const ServiceMaker MakeTeamsService = MakeService<TeamsService>;

}  // namespace hosted

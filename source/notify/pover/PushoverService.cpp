// Pushover Message API (pushover.net/api): token, user, message (at most 1024
// characters), title (at most 250) and priority (-2 to 2) as JSON; the answer is
// {"status": 1, "request": ...}, an error {"status": 0, "errors": [...]} with a 4xx.
#include "source/notify/pover/PushoverService.hpp"

#include "orvnotify/orvnotify_web.h"
#include "source/notify/hosted/ServiceText.hpp"
#include "source/util/text/Utf8Text.hpp"

namespace hosted {

namespace {

constexpr size_t kMaxMessage = 1024;
constexpr size_t kMaxTitle = 250;
const AnswerRules kRules = {{0, 0, 0}, "/status", "1", {"/errors", nullptr, nullptr}, nullptr, 1.0};

class PushoverService : public HostedService {
 public:
  PushoverService() : HostedService(kRules) {}

  int Init(const ServiceURL& url, const ServiceOptions& options, std::string* error) {
    int code = ReadTransport(url.scheme, options, {}, error);
    if (code != 0) return code;
    if (!url.hasUser || url.user.empty() || url.authority.empty() || !url.segments.empty()) {
      *error = "pover: the URL is pover://USERKEY@APPTOKEN";
      return ORV_WEB_BAD_DESTINATION;
    }
    const std::string origin = OriginOf(options, "https://api.pushover.net", error);
    if (origin.empty()) return ORV_WEB_BAD_DESTINATION;
    m_url = origin + "/1/messages.json";
    m_user = url.user;
    m_token = url.authority;
    ServiceURL masked = url;
    masked.user = kMask;
    masked.authority = kMask;
    m_masked = MaskedText(masked, {});
    return 0;
  }

  int Build(const Notification& notification, std::vector<HttpCall>* calls) const override {
    // The message may not be empty: a title alone becomes the message.
    const std::string& message = notification.body.empty() ? notification.title : notification.body;
    Json document{{"token", m_token},
                  {"user", m_user},
                  {"message", utf8::Cut(message, kMaxMessage, utf8::Unit::kCodePoints)},
                  {"priority", notification.severity == Severity::kCritical ? 1 : 0}};
    if (!notification.title.empty() && !notification.body.empty())
      document["title"] = utf8::Cut(notification.title, kMaxTitle, utf8::Unit::kCodePoints);
    HttpCall call = JsonCall(document);
    call.bodySecret = true;
    calls->push_back(call);
    return 0;
  }

 private:
  std::string m_user;
  std::string m_token;
};

}  // namespace

const ServiceMaker MakePushoverService = MakeService<PushoverService>;

}  // namespace hosted

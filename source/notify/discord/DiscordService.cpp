// Discord webhooks (discord.com/developers/docs/resources/webhook#execute-webhook): JSON
// with "content" of at most 2000 characters; 204 (200 with ?wait=true) is success, an
// error is JSON {"message", "code"}; a 429 names its wait in "retry_after" (seconds, with
// a fraction) besides Retry-After.
#include "source/notify/discord/DiscordService.hpp"

#include "orvnotify/orvnotify_web.h"
#include "source/notify/hosted/ServiceText.hpp"
#include "source/util/text/Utf8Text.hpp"

namespace hosted {

namespace {

constexpr size_t kMaxContent = 2000;
const AnswerRules kRules = {{204, 200, 0},  nullptr, nullptr, {"/message", nullptr, nullptr},
                            "/retry_after", 1.0};

class DiscordService : public HostedService {
 public:
  DiscordService() : HostedService(kRules) {}

  int Init(const ServiceURL& url, const ServiceOptions& options, std::string* error) {
    const int code = ReadTransport(url.scheme, options, {}, error);
    if (code != 0) return code;
    if (url.authority.empty() || url.segments.size() != 1) {
      *error = "discord: the URL is discord://ID/TOKEN";
      return ORV_WEB_BAD_DESTINATION;
    }
    const std::string origin = OriginOf(options, "https://discord.com", error);
    if (origin.empty()) return ORV_WEB_BAD_DESTINATION;
    const std::string prefix = origin + "/api/webhooks/" + PercentEncode(url.authority) + "/";
    m_url = prefix + PercentEncode(url.segments[0]);
    m_traced = prefix + kMask;
    m_masked = MaskedText(url, {0});
    return 0;
  }

  int Build(const Notification& notification, std::vector<HttpCall>* calls) const override {
    calls->push_back(JsonCall(
        Json{{"content", utf8::Cut(TitleAndBody(notification), kMaxContent, utf8::Unit::kCodePoints)}}));
    return 0;
  }
};

}  // namespace

const ServiceMaker MakeDiscordService = MakeService<DiscordService>;

}  // namespace hosted

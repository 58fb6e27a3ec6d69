// Gotify (gotify.net/api-docs, POST /message): JSON {"title", "message", "priority"} with
// the application token in X-Gotify-Key; errors are JSON {"error", "errorCode",
// "errorDescription"}.
#include "source/notify/gotify/GotifyService.hpp"

#include "orvnotify/orvnotify_web.h"
#include "source/notify/hosted/ServiceText.hpp"
#include "source/util/text/Utf8Text.hpp"

namespace hosted {

namespace {

// Builds the one HTTP call that delivers a notification to a Gotify server. Init checks the URL
// and keeps the address, the token and a masked text; Build, which is const, only reads them, so
// Init must have succeeded first.
const AnswerRules kRules = {{0, 0, 0}, nullptr, nullptr, {"/error", "/errorDescription", nullptr},
                            nullptr,   1.0};
// Gotify's clients treat 0-3 as low, 4-7 as normal, 8-10 as high.
const int kPriority[] = {2, 5, 8, 10};

class GotifyService : public HostedService {
 public:
  GotifyService() : HostedService(kRules) {}

  int Init(const ServiceURL& url, const ServiceOptions& options, std::string* error) {
    int code = ReadTransport(url.scheme, options, {}, error);
    if (code != 0) return code;
    if (url.segments.size() != 1) {
      *error = url.scheme + ": the URL is " + url.scheme + "://host[:port]/APPTOKEN";
      return ORV_WEB_BAD_DESTINATION;
    }
    const std::string origin = HostOrigin(url, "gotify", options, error);
    // An empty origin is the failure sign of HostOrigin, which was given error to fill.
    if (origin.empty()) return ORV_WEB_BAD_DESTINATION;
    m_url = origin + "/message";
    m_token = url.segments[0];
    // Index 0 is the token's segment, the one taken just above.
    m_masked = MaskedText(url, {0});
    return 0;
  }

  int Build(const Notification& notification, std::vector<HttpCall>* calls) const override {
    HttpCall call = JsonCall(Json{{"title", utf8::WellFormed(notification.title)},
                                  {"message", utf8::WellFormed(notification.body)},
                                  {"priority", kPriority[static_cast<int>(notification.severity)]}});
    call.AddHeader("X-Gotify-Key", m_token, true);
    calls->push_back(call);
    return 0;
  }

 private:
  std::string m_token;
};

}  // namespace

const ServiceMaker MakeGotifyService = MakeService<GotifyService>;

}  // namespace hosted

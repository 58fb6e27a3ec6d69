// Telegram Bot API (core.telegram.org/bots/api#sendmessage): one sendMessage per chat,
// JSON {"chat_id", "text"} with text of 1 to 4096 characters counted in UTF-16 code
// units; the answer is {"ok": true, "result": ...} or {"ok": false, "error_code",
// "description"}, and a 429 names its wait in "parameters": {"retry_after": seconds}.
#include "source/notify/tgram/TelegramService.hpp"

#include <cctype>

#include "orvnotify/orvnotify_web.h"
#include "source/notify/hosted/ServiceText.hpp"
#include "source/util/text/Utf8Text.hpp"

namespace hosted {

namespace {

constexpr size_t kMaxText = 4096;
const AnswerRules kRules = {
    {0, 0, 0}, "/ok", "true", {"/description", nullptr, nullptr}, "/parameters/retry_after", 1.0};

// A chat id is an integer (negative for groups) or "@channelusername".
Json ChatId(const std::string& text) {
  bool integer = !text.empty() && text.size() < 20;
  for (size_t i = 0; i < text.size(); ++i)
    integer = integer && (std::isdigit(static_cast<unsigned char>(text[i])) ||
                          (i == 0 && text[i] == '-' && text.size() > 1));
  if (integer) return Json(std::stoll(text));
  return Json(text);
}

class TelegramService : public HostedService {
 public:
  TelegramService() : HostedService(kRules) {}

  int Init(const ServiceURL& url, const ServiceOptions& options, std::string* error) {
    const int code = ReadTransport(url.scheme, options, {}, error);
    if (code != 0) return code;
    // The bot token "110201543:AAH..." sits where a host would: its colon is no port.
    const size_t colon = url.authority.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == url.authority.size() ||
        url.segments.empty()) {
      *error = "tgram: the URL is tgram://BOTTOKEN/CHATID[/CHATID...] with a token such as 110201543:AAH...";
      return ORV_WEB_BAD_DESTINATION;
    }
    const std::string origin = OriginOf(options, "https://api.telegram.org", error);
    if (origin.empty()) return ORV_WEB_BAD_DESTINATION;
    const std::string botId = url.authority.substr(0, colon);
    m_url = origin + "/bot" + PercentEncode(botId) + ":" + PercentEncode(url.authority.substr(colon + 1)) +
            "/sendMessage";
    m_traced = origin + "/bot" + PercentEncode(botId) + ":" + kMask + "/sendMessage";
    m_chats = url.segments;
    ServiceURL masked = url;
    masked.authority = botId + ":" + kMask;
    m_masked = MaskedText(masked, {});
    return 0;
  }

  int Build(const Notification& notification, std::vector<HttpCall>* calls) const override {
    const std::string text = utf8::Cut(TitleAndBody(notification), kMaxText, utf8::Unit::kUtf16);
    for (const std::string& chat : m_chats) {
      HttpCall call;
      call.url = m_url;
      call.tracedUrl = m_traced;
      call.contentType = "application/json";
      call.body = JsonText(Json{{"chat_id", ChatId(chat)}, {"text", text}});
      calls->push_back(call);
    }
    return 0;
  }

 private:
  std::vector<std::string> m_chats;
};

}  // namespace

const ServiceMaker MakeTelegramService = MakeService<TelegramService>;

}  // namespace hosted

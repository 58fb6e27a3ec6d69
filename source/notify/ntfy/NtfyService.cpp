// ntfy publishing (docs.ntfy.sh/publish): POST /TOPIC with the message as the body, the
// title in the Title field and the priority (1 to 5) in Priority; an access token goes as
// a bearer token. A field value must be ASCII: a title that is not is written as RFC 2047
// encoded words (UTF-8, "B" encoding), which ntfy decodes. Errors are JSON {"code",
// "http", "error"}.
#include "source/notify/ntfy/NtfyService.hpp"

#include "orvnotify/orvnotify_web.h"
#include "source/notify/hosted/ServiceText.hpp"
#include "source/util/text/Base64.hpp"
#include "source/util/text/Utf8Text.hpp"

namespace hosted {

namespace {

const AnswerRules kRules = {{0, 0, 0}, nullptr, nullptr, {"/error", nullptr, nullptr}, nullptr, 1.0};
// info 3 (default), warning 4 (high), error and critical 5 (max).
const char* const kPriority[] = {"3", "4", "5", "5"};
// RFC 2047 2: an encoded word is at most 75 characters; 45 bytes give 60 of Base64 plus
// the 12 of "=?UTF-8?B?" and "?=".
constexpr size_t kWordBytes = 45;

bool PlainAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// Encoded words of at most kWordBytes each, split between characters (RFC 2047 5:
// each word must decode to whole characters), separated by a blank.
std::string EncodedWords(const std::string& text) {
  std::string out;
  for (size_t begin = 0; begin < text.size();) {
    size_t end = begin + kWordBytes < text.size() ? begin + kWordBytes : text.size();
    while (end < text.size() && end > begin && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    if (!out.empty()) out += ' ';
    out += "=?UTF-8?B?" + Base64Of(text.substr(begin, end - begin)) + "?=";
    begin = end;
  }
  return out;
}

// One line: a field value holds no line break.
std::string TitleField(const std::string& title) {
  std::string line = utf8::WellFormed(title);
  for (char& c : line)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return PlainAscii(line) ? line : EncodedWords(line);
}

class NtfyService : public HostedService {
 public:
  NtfyService() : HostedService(kRules) {}

  int Init(const ServiceURL& url, const ServiceOptions& options, std::string* error) {
    int code = ReadTransport(url.scheme, options, {}, error);
    if (code != 0) return code;
    if (url.segments.size() != 1) {
      *error = url.scheme + ": the URL is " + url.scheme + "://[token@]host[:port]/TOPIC";
      return ORV_WEB_BAD_DESTINATION;
    }
    const std::string origin = HostOrigin(url, "ntfy", options, error);
    if (origin.empty()) return ORV_WEB_BAD_DESTINATION;
    m_url = origin + "/" + PercentEncode(url.segments[0]);
    m_token = url.user;
    ServiceURL masked = url;
    if (masked.hasUser) masked.user = kMask;
    m_masked = MaskedText(masked, {});
    return 0;
  }

  int Build(const Notification& notification, std::vector<HttpCall>* calls) const override {
    HttpCall call;
    call.url = m_url;
    call.contentType = "text/plain; charset=utf-8";
    call.body = utf8::WellFormed(notification.body);
    if (!notification.title.empty()) call.AddHeader("Title", TitleField(notification.title));
    call.AddHeader("Priority", kPriority[static_cast<int>(notification.severity)]);
    if (!m_token.empty()) call.AddHeader("Authorization", "Bearer " + m_token, true);
    calls->push_back(call);
    return 0;
  }

 private:
  std::string m_token;
};

}  // namespace

const ServiceMaker MakeNtfyService = MakeService<NtfyService>;

}  // namespace hosted

// OAUTHBEARER (RFC 7628) and XOAUTH2 client messages.
#include "source/notify/mail/SMTPOAuth.hpp"

#include <strings.h>

#include <nlohmann/json.hpp>

#include "source/notify/mail/SMTPAuth.hpp"

namespace smtp_oauth {
namespace {

const char kSeparator = '\x01';

// RFC 5801 4: saslname escapes "," and "=".
std::string SaslName(const std::string& user) {
  // A bare comma would end the name early in the header built below: "a,b=c" becomes "a=2Cb=3Dc".
  std::string out;
  for (char c : user) {
    if (c == ',') out += "=2C";
    else if (c == '=') out += "=3D";
    else out += c;
  }
  return out;
}

}  // namespace

std::string OAuthBearerMessage(const std::string& user, const std::string& token, const std::string& host,
                               unsigned port) {
  std::string message = "n,a=" + SaslName(user) + "," + kSeparator;
  if (!host.empty()) message += "host=" + host + kSeparator + "port=" + std::to_string(port) + kSeparator;
  // The first separator ends the auth field, the second the whole message.
  return message + "auth=Bearer " + token + kSeparator + kSeparator;
}

std::string XOAuth2Message(const std::string& user, const std::string& token) {
  return "user=" + user + kSeparator + "auth=Bearer " + token + kSeparator + kSeparator;
}

std::string ErrorChallengeAnswer(bool oauthBearer) { return oauthBearer ? std::string(1, kSeparator) : ""; }

bool Offers(const std::string& ehloReply, const std::string& mechanism) {
  size_t start = 0;
  while (start < ehloReply.size()) {
    size_t end = ehloReply.find('\n', start);
    if (end == std::string::npos) end = ehloReply.size();
    std::string line = ehloReply.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // "250-AUTH PLAIN XOAUTH2" (RFC 4954 3), also the older "250-AUTH=PLAIN XOAUTH2".
    if (line.size() < 9 || strncasecmp(line.c_str() + 4, "AUTH", 4) != 0 || (line[8] != ' ' && line[8] != '='))
      continue;
    size_t at = 9;
    while (at < line.size()) {
      size_t next = line.find(' ', at);
      if (next == std::string::npos) next = line.size();
      // Comparing the lengths first makes this a whole-word match; a double blank yields an empty
      // word, which matches no named mechanism.
      if (next - at == mechanism.size() && strncasecmp(line.c_str() + at, mechanism.c_str(), mechanism.size()) == 0)
        return true;
      at = next + 1;
    }
  }
  return false;
}

std::string ErrorChallengeText(const std::string& base64) {
  // With exceptions switched off, malformed JSON gives a discarded value, which is not an object
  // and so ends in "".
  const nlohmann::json object = nlohmann::json::parse(smtp_auth::DecodeChallenge(base64), nullptr, false);
  if (!object.is_object()) return "";
  std::string text;
  for (const char* name : {"status", "scope", "openid-configuration"}) {
    const auto it = object.find(name);
    // The type test keeps the get below from throwing on a number or a list.
    if (it == object.end() || !it->is_string()) continue;
    std::string value;
    // Control characters become blanks, so the server's text cannot break the single line it is
    // reported on.
    for (char c : it->get<std::string>()) value += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    // {"status":"invalid_token","scope":"mail"} gives "status=invalid_token scope=mail", in the
    // order of the list above, not of the JSON.
    text += (text.empty() ? "" : " ") + std::string(name) + "=" + value;
  }
  return text;
}

}  // namespace smtp_oauth

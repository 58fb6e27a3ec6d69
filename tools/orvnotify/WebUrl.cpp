/*
 * Splits a URL into scheme, user, password, host, port and path. The scheme is cut off first, then
 * the path at the first slash, then the user part at the last "@", and what remains is host and
 * port. User and password are percent-decoded, while the path stays as written.
 */
#include "WebUrl.hpp"

#include <algorithm>
#include <cctype>

#include "Cli.hpp"

namespace cli {

namespace {

// Returns 0 to 15, or -1 for a character that is not a hex digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// RFC 3986 2.1; false for a "%" not followed by two hex digits.
bool PercentDecode(const std::string& text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *out += text[i];
      continue;
    }
    // Both digits must lie inside the text, so "%4" at the end fails. "%40" gives 4 * 16 + 0 = 64,
    // an "@".
    if (i + 2 >= text.size() || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0) return false;
    *out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
    i += 2;
  }
  return true;
}

}  // namespace

bool ParseWebUrl(const std::string& text, const char* defaultScheme, WebUrl* url) {
  if (text.find_first_of("\r\n") != std::string::npos) return false;
  // Parts are gathered in a local object, so the caller's url is unchanged when parsing fails.
  WebUrl out;
  std::string rest = text;
  size_t sep = text.find("://");
  if (sep != std::string::npos) {
    out.scheme = text.substr(0, sep);
    std::transform(out.scheme.begin(), out.scheme.end(), out.scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    rest = text.substr(sep + 3);
  } else if (defaultScheme != nullptr) {
    out.scheme = defaultScheme;
  } else {
    return false;
  }
  if (out.scheme.empty()) return false;
  size_t slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  if (slash != std::string::npos) out.path = rest.substr(slash);
  // The last "@" separates, so an unescaped one in the password still belongs to the password.
  size_t at = authority.rfind('@');
  if (at != std::string::npos) {
    std::string userinfo = authority.substr(0, at);
    authority = authority.substr(at + 1);
    // The split comes before decoding, so an escaped colon (%3A) in the user name does not
    // separate. The first colon counts, and later ones belong to the password.
    size_t colon = userinfo.find(':');
    if (colon != std::string::npos) {
      if (!PercentDecode(userinfo.substr(colon + 1), &out.password)) return false;
      out.hasPassword = true;
      userinfo.resize(colon);
    }
    if (!PercentDecode(userinfo, &out.user)) return false;
  }
  std::string portText;
  // Brackets keep the colons of an IPv6 address apart from the port's colon; after "]" only a
  // colon or the end may follow.
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    out.host = authority.substr(1, close - 1);
    std::string after = authority.substr(close + 1);
    if (!after.empty() && after[0] != ':') return false;
    if (!after.empty()) portText = after.substr(1);
  } else {
    size_t colon = authority.find(':');
    out.host = authority.substr(0, colon);
    if (colon != std::string::npos) portText = authority.substr(colon + 1);
  }
  if (out.host.empty()) return false;
  // A bare "host:" is accepted as having no port. An explicit 0 is refused, which leaves 0 free to
  // mean that none was given.
  if (!portText.empty()) {
    unsigned long port = 0;
    if (!ParseUnsigned(portText.c_str(), 65535, &port) || port == 0) return false;
    out.port = static_cast<unsigned short>(port);
  }
  *url = out;
  return true;
}

}  // namespace cli

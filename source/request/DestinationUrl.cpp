#include "source/request/DestinationUrl.hpp"

#include <cctype>
#include <cstring>

#include "source/util/text/PercentEncoding.hpp"

namespace {

bool ParsePort(const std::string& text, unsigned* port) {
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0 || value > 65535) return false;
  *port = value;
  return true;
}

// RFC 3986 3.1: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." )
bool IsScheme(const std::string& s) {
  if (s.empty() || std::isalpha(static_cast<unsigned char>(s[0])) == 0) return false;
  for (char c : s)
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '+' && c != '-' && c != '.') return false;
  return true;
}

bool Decoded(const std::string& raw, const char* what, std::string* out, std::string* error) {
  if (PercentDecode(raw, out)) return true;
  *error = std::string("bad percent-encoding in the ") + what;
  // A password is not shown, not even a wrong one.
  if (std::string(what) != "password") *error += ": '" + raw + "'";
  return false;
}

}  // namespace

bool LooksLikeUrl(const std::string& text) {
  const size_t colon = text.find("://");
  return colon != std::string::npos && IsScheme(text.substr(0, colon));
}

std::string PercentEncode(const std::string& text, const char* keep) { return PercentEncoded(text, keep); }

bool PercentDecode(const std::string& text, std::string* out) { return PercentDecoded(text, false, out); }

bool ParseDestinationUrl(const std::string& text, DestinationUrl* out, std::string* error) {
  *out = DestinationUrl();
  const size_t sep = text.find("://");
  if (sep == std::string::npos || !IsScheme(text.substr(0, sep))) {
    *error = "not a URL (SCHEME://...): '" + text + "'";
    return false;
  }
  for (char c : text)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) {
      *error = "a URL holds no spaces or control characters (percent-encode them)";
      return false;
    }
  out->scheme = text.substr(0, sep);
  for (char& c : out->scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string rest = text.substr(sep + 3);
  const size_t hash = rest.find('#');
  if (hash != std::string::npos) {
    *error = "a destination URL has no #fragment";
    return false;
  }
  const size_t query = rest.find('?');
  if (query != std::string::npos) {
    out->rawQuery = rest.substr(query + 1);
    rest = rest.substr(0, query);
  }
  const size_t slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  if (slash != std::string::npos) out->rawPath = rest.substr(slash + 1);
  if (!Decoded(out->rawPath, "path", &out->path, error)) return false;

  const size_t at = authority.rfind('@');
  if (at != std::string::npos) {
    const std::string info = authority.substr(0, at);
    authority = authority.substr(at + 1);
    const size_t colon = info.find(':');
    out->hasUser = true;
    if (!Decoded(info.substr(0, colon), "user", &out->user, error)) return false;
    if (colon != std::string::npos) {
      out->hasPassword = true;
      if (!Decoded(info.substr(colon + 1), "password", &out->password, error)) return false;
    }
  }
  std::string portText;
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) {
      *error = "the IPv6 address lacks its ']': '" + authority + "'";
      return false;
    }
    out->host = authority.substr(1, close - 1);
    out->ipv6 = true;
    if (out->host.empty() || out->host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos) {
      *error = "not an IPv6 address: '[" + out->host + "]'";
      return false;
    }
    const std::string after = authority.substr(close + 1);
    if (!after.empty() && after[0] != ':') {
      *error = "unexpected text after the IPv6 address: '" + after + "'";
      return false;
    }
    if (!after.empty()) portText = after.substr(1);
    if (after == ":") portText = ":";  // an empty port is refused below
  } else {
    const size_t colon = authority.find(':');
    if (!Decoded(authority.substr(0, colon), "host", &out->host, error)) return false;
    if (colon != std::string::npos) {
      portText = authority.substr(colon + 1);
      if (portText.empty()) portText = ":";  // "host:" has an empty port
    }
  }
  if (!portText.empty() && !ParsePort(portText, &out->port)) {
    *error = "the port '" + (portText == ":" ? std::string() : portText) + "' is not 1..65535";
    return false;
  }
  if (out->host.find_first_of("/?#@[]") != std::string::npos) {
    *error = "not a host name: '" + out->host + "'";
    return false;
  }

  std::string q = out->rawQuery;
  while (!q.empty()) {
    const size_t amp = q.find('&');
    const std::string pair = q.substr(0, amp);
    q = amp == std::string::npos ? "" : q.substr(amp + 1);
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    std::string name, value;
    if (!Decoded(pair.substr(0, eq), "query", &name, error)) return false;
    if (eq != std::string::npos && !Decoded(pair.substr(eq + 1), "query", &value, error)) return false;
    if (name.empty()) {
      *error = "a query option without a name: '" + pair + "'";
      return false;
    }
    out->query.emplace_back(name, eq == std::string::npos ? std::string() : value);
    out->rawValues.push_back(eq == std::string::npos ? std::string() : pair.substr(eq + 1));
  }
  return true;
}

std::string MaskUrlPassword(const std::string& text) {
  const size_t sep = text.find("://");
  if (sep == std::string::npos) return text;
  const size_t start = sep + 3;
  const size_t end = text.find_first_of("/?#", start);
  const size_t at = text.rfind('@', end == std::string::npos ? std::string::npos : end);
  if (at == std::string::npos || at < start) return text;
  const size_t colon = text.find(':', start);
  if (colon == std::string::npos || colon > at) return text;
  return text.substr(0, colon + 1) + "****" + text.substr(at);
}

std::string UrlAuthority(const std::string& user, const std::string& password, bool withPassword,
                         const std::string& host, unsigned port) {
  std::string out;
  if (!user.empty() || withPassword) {
    out += PercentEncode(user);
    if (withPassword) out += ":" + PercentEncode(password);
    out += "@";
  }
  out += host.find(':') != std::string::npos ? "[" + host + "]" : PercentEncode(host);
  if (port != 0) out += ":" + std::to_string(port);
  return out;
}

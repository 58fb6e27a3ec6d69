#include "source/notify/hosted/ServiceURL.hpp"

#include <cctype>
#include <cstring>

#include "source/util/text/PercentEncoding.hpp"

namespace hosted {

namespace {

// %XX escapes decoded; in a query "+" stands for a blank (form encoding).
bool Decode(const std::string& text, bool query, std::string* out) { return PercentDecoded(text, query, out); }

}  // namespace

// "*" stays as well (a sub-delimiter, allowed as it is in a path segment and a query), so
// the mask of a secret part reads as written.
std::string PercentEncode(const std::string& text, const char* keep) {
  return PercentEncoded(text, (std::string(keep) + "*").c_str());
}

std::string QueryText(const std::vector<std::pair<std::string, std::string>>& query) {
  std::string out;
  for (size_t i = 0; i < query.size(); ++i)
    out += (i == 0 ? "?" : "&") + PercentEncode(query[i].first) + "=" + PercentEncode(query[i].second, ":/@");
  return out;
}

std::string AuthorityOf(const std::string& host, int port) {
  std::string out = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  if (port > 0) out += ":" + std::to_string(port);
  return out;
}

bool ParseServiceURL(const std::string& text, ServiceURL* url, std::string* error) {
  *url = ServiceURL();
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      *error = "the URL holds a control character";
      return false;
    }
  }
  const size_t colon = text.find("://");
  if (colon == std::string::npos || colon == 0) {
    *error = "not a URL (scheme://...)";
    return false;
  }
  for (size_t i = 0; i < colon; ++i)
    url->scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  std::string rest = text.substr(colon + 3);
  std::string queryText;
  const size_t question = rest.find('?');
  if (question != std::string::npos) {
    queryText = rest.substr(question + 1);
    rest.erase(question);
  }
  const size_t slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  const std::string path = slash == std::string::npos ? std::string() : rest.substr(slash);
  const size_t at = authority.rfind('@');
  bool ok = true;
  if (at != std::string::npos) {
    url->hasUser = true;
    ok = Decode(authority.substr(0, at), false, &url->user);
    authority.erase(0, at + 1);
  }
  ok = ok && Decode(authority, false, &url->authority);
  for (size_t begin = 0; ok && begin < path.size();) {
    size_t end = path.find('/', begin);
    if (end == std::string::npos) end = path.size();
    std::string segment;
    ok = Decode(path.substr(begin, end - begin), false, &segment);
    if (!segment.empty()) url->segments.push_back(segment);
    begin = end + 1;
  }
  for (size_t begin = 0; ok && begin < queryText.size();) {
    size_t end = queryText.find('&', begin);
    if (end == std::string::npos) end = queryText.size();
    const std::string pair = queryText.substr(begin, end - begin);
    const size_t equals = pair.find('=');
    std::string name, value;
    ok = Decode(pair.substr(0, equals), true, &name) &&
         (equals == std::string::npos || Decode(pair.substr(equals + 1), true, &value));
    if (ok && !name.empty()) url->query.emplace_back(name, value);
    begin = end + 1;
  }
  if (!ok) {
    *error = "a percent escape in the URL is not %XX";
    return false;
  }
  return true;
}

bool SplitHostPort(const std::string& authority, std::string* host, int* port) {
  std::string portText;
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    *host = authority.substr(1, close - 1);
    const std::string after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return false;
      portText = after.substr(1);
      if (portText.empty()) return false;
    }
  } else {
    const size_t colon = authority.find(':');
    *host = authority.substr(0, colon);
    if (colon != std::string::npos) {
      portText = authority.substr(colon + 1);
      if (portText.empty()) return false;
    }
  }
  if (host->empty()) return false;
  if (!portText.empty()) {
    long value = 0;
    for (char c : portText) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      value = value * 10 + (c - '0');
      if (value > 65535) return false;
    }
    if (value < 1) return false;
    *port = static_cast<int>(value);
  }
  return true;
}

std::string ServiceURL::PathText() const {
  std::string out;
  for (const std::string& segment : segments) out += "/" + PercentEncode(segment, ":@!");
  return out.empty() ? "/" : out;
}

std::string ServiceURL::Text() const {
  std::string out = scheme + "://";
  if (hasUser) out += PercentEncode(user) + "@";
  // The authority may hold a host, a port or a bracketed literal: only bytes that would
  // end it are escaped.
  for (char c : authority) {
    if (c == '/' || c == '?' || c == '#' || c == '@' || c == '%' || c == ' ')
      out += PercentEncode(std::string(1, c));
    else
      out += c;
  }
  return out + (segments.empty() ? std::string() : PathText()) + QueryText(query);
}

}  // namespace hosted

/*
 * Decides which proxy a web request uses, if any. ChooseWebProxy takes --proxy first and then does
 * not look at the environment at all. Otherwise it consults the no_proxy list, then the variable
 * for the URL's scheme, then all_proxy. URLs from either source go through FromUrl, which differs
 * only in whether a password is accepted. A default WebProxy, with type 0, means a direct
 * connection.
 */
#include "WebProxy.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "WebUrl.hpp"
#include "orvnotify/orvnotify_web.h"

namespace cli {

namespace {

// curl's default for a proxy URL without a port.
constexpr unsigned short kDefaultProxyPort = 1080;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

int ProxyKind(const std::string& scheme) {
  if (scheme == "socks4") return PROXY_SOCKS4;
  if (scheme == "socks5") return PROXY_SOCKS5;
  if (scheme == "http") return PROXY_HTTP;
  return PROXY_NONE;
}

// A proxy URL; from the command line it may not carry a password.
WebProxy FromUrl(const std::string& text, const std::string& origin, bool passwordAllowed) {
  // Text without a scheme is read as http, so "proxy:8080" is an HTTP proxy on port 8080. A lone
  // "/" after the host is accepted, any longer path is not. The error names the origin rather than
  // the text, which may hold a password.
  WebUrl url;
  const std::string malformed = origin + " takes socks4://, socks5:// or http://[USER@]HOST[:PORT]";
  if (!ParseWebUrl(text, "http", &url)) throw UsageError(malformed);
  WebProxy proxy;
  proxy.type = ProxyKind(url.scheme);
  if (proxy.type == PROXY_NONE || (!url.path.empty() && url.path != "/")) throw UsageError(malformed);
  if (url.hasPassword && !passwordAllowed)
    throw UsageError("a password does not belong on the command line: use --proxy-password-file");
  proxy.host = url.host;
  proxy.port = url.port != 0 ? url.port : kDefaultProxyPort;
  proxy.user = url.user;
  proxy.hasPassword = url.hasPassword;
  proxy.password = url.password;
  proxy.origin = origin;
  return proxy;
}

// An empty variable counts as unset, so an empty lower-case one still lets the upper-case one
// apply. A null upper means there is no second name to try.
const char* Environment(const char* lower, const char* upper) {
  const char* value = std::getenv(lower);
  if ((value == nullptr || *value == '\0') && upper != nullptr) value = std::getenv(upper);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

bool NoProxyMatches(const std::string& list, const std::string& host) {
  std::string name = Lower(host);
  size_t start = 0;
  // The bound includes size() so that an empty last entry, as after a trailing comma, is still a
  // valid substr; empty entries match nothing.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    std::string entry =
        Lower(Trimmed(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (entry == "*") return true;
    if (!entry.empty() && entry[0] == '.') entry.erase(0, 1);
    // A suffix counts only at a label boundary. For "example.org", "api.example.org" matches
    // because a dot precedes the suffix, while "badexample.org" does not. The size test comes
    // first so that the index of that dot cannot wrap below zero.
    if (!entry.empty() &&
        (name == entry ||
         (name.size() > entry.size() && name.compare(name.size() - entry.size(), entry.size(), entry) == 0 &&
          name[name.size() - entry.size() - 1] == '.')))
      return true;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return false;
}

WebProxy ChooseWebProxy(const Args& args, const std::string& scheme, const std::string& host) {
  if (args.Has("proxy")) {
    std::string value = args.Get("proxy");
    // The older form: a kind, with --proxy-host and --proxy-port.
    if (value == "socks4" || value == "socks5" || value == "http") {
      // The bare kinds are handled before URL parsing, which would otherwise take "socks5" for a
      // host name.
      if (!args.Has("proxy-host") || !args.Has("proxy-port"))
        throw UsageError("--proxy " + value + " needs --proxy-host and --proxy-port");
      WebProxy proxy;
      proxy.type = ProxyKind(value);
      proxy.host = args.Get("proxy-host");
      proxy.port = static_cast<unsigned short>(args.Number("proxy-port", 0, 1, 65535));
      proxy.origin = "--proxy";
      proxy.user = args.Get("proxy-user");
      return proxy;
    }
    if (args.Has("proxy-host") || args.Has("proxy-port"))
      throw UsageError("--proxy-host and --proxy-port go with --proxy socks4|socks5|http, not a proxy URL");
    WebProxy proxy = FromUrl(value, "--proxy", false);
    // A separate --proxy-user overrides the user inside the URL.
    if (args.Has("proxy-user")) proxy.user = args.Get("proxy-user");
    return proxy;
  }
  if (args.Has("proxy-host") || args.Has("proxy-port"))
    throw UsageError("--proxy-host and --proxy-port need --proxy");
  const char* noProxy = Environment("no_proxy", "NO_PROXY");
  if (noProxy != nullptr && NoProxyMatches(noProxy, host)) return WebProxy();
  const char* name = scheme == "https" ? "https_proxy" : "http_proxy";
  const char* value = Environment(name, scheme == "https" ? "HTTPS_PROXY" : nullptr);
  if (value == nullptr) {
    // The name changes along with the value so that an error message points at all_proxy.
    name = "all_proxy";
    value = Environment("all_proxy", "ALL_PROXY");
  }
  if (value == nullptr) return WebProxy();
  WebProxy proxy = FromUrl(value, name, true);
  if (args.Has("proxy-user")) proxy.user = args.Get("proxy-user");
  return proxy;
}

}  // namespace cli

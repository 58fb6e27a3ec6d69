/*
 * Turns a destination's URL and options into the transport settings, origins and masked text a
 * hosted service works with. ReadTransport checks the option names first, then the timeout, the
 * TLS files and the proxy, and stops at the first failure. Failures come back as a result code, or
 * from the origin functions as an empty string, with the reason in *error. A URL that carries the
 * target's own query has to go through SplitTargetQuery before ReadTransport, because CheckOptions
 * refuses names it does not know.
 */
#include "source/notify/hosted/HostedService.hpp"

#include <unistd.h>

#include <cctype>
#include <cstring>

#include "orvnotify/orvnotify_web.h"
#include "source/notify/hosted/ServiceText.hpp"

namespace hosted {

namespace {
const char* const kCommonOptions[] = {"base",  "timeout",    "cacert",     "cert",       "key",           "severity",
                                      "min_severity", "proxy", "proxy_host", "proxy_port", "proxy_user", "proxy_password"};

// The proxy options as the web channel reads them: 0, or a code with *error.
int ReadProxy(const ServiceOptions& options, net::ProxySettings* proxy, std::string* error) {
  // Either option alone starts a proxy setup, so half of the pair is reported below. With neither,
  // a leftover port, user or password is an error, not silently ignored.
  if (!options.Has("proxy") && !options.Has("proxy_host")) {
    for (const char* name : {"proxy_port", "proxy_user"})
      if (options.Has(name)) return *error = std::string(name) + " goes with proxy", ORV_WEB_BAD_DESTINATION;
    return options.HasSecret("proxy_password") ? (*error = "proxy_password goes with proxy", ORV_WEB_BAD_DESTINATION)
                                               : 0;
  }
  proxy->type = net::ProxySettings::KindNamed(options.Get("proxy"));
  proxy->host = options.Get("proxy_host");
  if (proxy->type == net::ProxySettings::kNone) return *error = "proxy: socks4, socks5 or http", ORV_WEB_BAD_DESTINATION;
  if (proxy->host.empty()) return *error = "proxy needs proxy_host", ORV_WEB_BAD_DESTINATION;
  const std::string port = options.Get("proxy_port", "1080");
  // At most five digits reach std::stol, so it can neither throw nor overflow: 70000 passes here
  // and fails the range test, 123456 fails here.
  const bool digits = !port.empty() && port.size() < 6 && port.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || std::stol(port) < 1 || std::stol(port) > 65535)
    return *error = "proxy_port: 1..65535", ORV_WEB_BAD_DESTINATION;
  proxy->port = static_cast<unsigned short>(std::stol(port));
  proxy->user = options.Get("proxy_user");
  if (!options.HasSecret("proxy_password")) return 0;
  std::string password;
  // The code of a secret that cannot be read is passed on as it is, so the caller can tell it from
  // a malformed option.
  const int code = options.Secret("proxy_password", &password, error);
  proxy->password.assign(password);
  return code;
}
}  // namespace

// The default for a service with no per-attempt headers: the call goes out as Build made it.
int HostedService::Prepare(HttpCall*, bool, const Deadline&, std::string*) const { return 0; }

// The method stays HttpCall's default, POST; headers are left for the service to add.
HttpCall HostedService::JsonCall(const nlohmann::json& document) const {
  HttpCall call;
  call.url = m_url;
  call.tracedUrl = m_traced;
  call.contentType = "application/json";
  call.body = JsonText(document);
  return call;
}

int HostedService::ReadTransport(const std::string& scheme, const ServiceOptions& options,
                                 std::initializer_list<const char*> extra, std::string* error) {
  const int checked = CheckOptions(scheme, options, extra, error);
  if (checked != 0) return checked;
  if (options.Has("timeout")) {
    const std::string text = options.Get("timeout");
    long value = 0;
    // Six digits at most keep std::stol and the cast to int in range; 999999 is the largest
    // timeout, and "0" or "-5" is refused.
    bool digits = !text.empty() && text.size() < 7;
    for (char c : text) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    if (digits) value = std::stol(text);
    if (!digits || value < 1) {
      *error = "timeout: whole seconds, at least 1";
      return ORV_WEB_BAD_DESTINATION;
    }
    m_transport.timeoutS = static_cast<int>(value);
  }
  m_transport.cacert = options.Get("cacert");
  m_transport.cert = options.Get("cert");
  m_transport.key = options.Get("key");
  // True when exactly one of the two is given; both or neither is fine.
  if (m_transport.cert.empty() != m_transport.key.empty()) {
    *error = "cert and key go together";
    return ORV_WEB_BAD_DESTINATION;
  }
  for (const char* name : {"cacert", "cert", "key"}) {
    const std::string file = options.Get(name);
    // An unreadable file is reported while the destination is set up, not at its first delivery.
    if (!file.empty() && ::access(file.c_str(), R_OK) != 0) {
      *error = std::string(name) + ": cannot read " + file;
      return ORV_WEB_BAD_DESTINATION;
    }
  }
  return ReadProxy(options, &m_transport.proxy, error);
}

std::string OriginOf(const ServiceOptions& options, const std::string& serviceOrigin, std::string* error) {
  if (!options.Has("base")) return serviceOrigin;
  std::string base = options.Get("base");
  ServiceURL url;
  std::string why;
  std::string host;
  int port = 0;
  if (!ParseServiceURL(base, &url, &why) || (url.scheme != "http" && url.scheme != "https") || url.hasUser ||
      !url.query.empty() || !SplitHostPort(url.authority, &host, &port)) {
    *error = "base: not an http or https URL without credentials or query (" + base + ")";
    return std::string();
  }
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

std::string HostOrigin(const ServiceURL& url, const std::string& plainScheme, const ServiceOptions& options,
                       std::string* error) {
  std::string host;
  int port = 0;
  // The URL's own authority must be readable even when base is going to replace it.
  if (!SplitHostPort(url.authority, &host, &port)) {
    *error = url.scheme + ": the host (and port) after \"" + url.scheme + "://\" cannot be read";
    return std::string();
  }
  const char* scheme = url.scheme == plainScheme ? "http" : "https";
  return OriginOf(options, std::string(scheme) + "://" + AuthorityOf(host, port), error);
}

// Works on its own copy of the URL, and skips an index past the last segment. A token_file or
// token_env value stays visible, since it names a place and not the secret.
std::string MaskedText(ServiceURL url, std::initializer_list<size_t> secretSegments) {
  for (size_t i : secretSegments)
    if (i < url.segments.size()) url.segments[i] = kMask;
  for (auto& option : url.query)
    if (IsSecretOption(option.first)) option.second = kMask;
  return url.Text();
}

// Matches the plain names only: proxy_password_file is not common here, though Known accepts it.
bool IsCommonOption(const std::string& name) {
  for (const char* option : kCommonOptions)
    if (name == option) return true;
  return false;
}

namespace {
// NAME, or NAME_file / NAME_env of a secret NAME.
bool Names(const std::string& name, const std::string& option) {
  // With option "token" this takes token, token_file and token_env; with "timeout" only timeout,
  // as it is no secret.
  return name == option || (IsSecretOption(option) && (name == option + "_file" || name == option + "_env"));
}

bool Known(const std::string& name, std::initializer_list<const char*> extra) {
  for (const char* common : kCommonOptions)
    if (Names(name, common)) return true;
  for (const char* allowed : extra)
    if (Names(name, allowed)) return true;
  return false;
}
}  // namespace

// The target keeps repeated names in URL order, which the options map cannot hold. Only names
// found in the query are erased from *own, so an unknown key from elsewhere stays there for
// CheckOptions to refuse.
void SplitTargetQuery(const ServiceURL& url, const ServiceOptions& options,
                      std::initializer_list<const char*> extra, ServiceOptions* own,
                      std::vector<std::pair<std::string, std::string>>* target) {
  *own = options;
  target->clear();
  for (const auto& option : url.query) {
    if (Known(option.first, extra)) continue;
    target->push_back(option);
    own->Erase(option.first);
  }
}

int CheckOptions(const std::string& scheme, const ServiceOptions& options,
                 std::initializer_list<const char*> extra, std::string* error) {
  // The map is sorted, so the name reported is the alphabetically first unknown one, not the first
  // in the URL.
  for (const auto& option : options.All()) {
    const std::string& name = option.first;
    if (!Known(name, extra)) {
      *error = scheme;
      *error += ": unknown option " + name;
      return ORV_WEB_BAD_DESTINATION;
    }
  }
  return 0;
}

ServiceOptions OptionsOf(const ServiceURL& url) {
  ServiceOptions options;
  // A repeated name keeps its last value: timeout=5&timeout=9 gives 9.
  for (const auto& option : url.query) options.Set(option.first, option.second);
  return options;
}

}  // namespace hosted

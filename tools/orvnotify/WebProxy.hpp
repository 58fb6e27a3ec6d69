// The proxy of `orvnotify web`: --proxy (a URL, or a kind with --proxy-host and
// --proxy-port), else the environment as curl reads it: http_proxy for http URLs (only
// lower case: a CGI server sets HTTP_PROXY from a request header), https_proxy or
// HTTPS_PROXY for https, all_proxy or ALL_PROXY for both, unless no_proxy (or NO_PROXY)
// names the host. The library itself never reads the environment.
#pragma once

#include <string>

#include "Options.hpp"

namespace cli {

struct WebProxy {
  int type = 0;  // PROXY_NONE, PROXY_SOCKS4, PROXY_SOCKS5, PROXY_HTTP
  std::string host;
  unsigned short port = 0;
  std::string user;
  bool hasPassword = false;  // a password from the environment's URL
  std::string password;
  std::string origin;  // "--proxy" or the variable it came from, for messages
};

// UsageError for a malformed --proxy; a malformed variable is named in the error too.
WebProxy ChooseWebProxy(const Args& args, const std::string& scheme, const std::string& host);

// no_proxy: a comma-separated list of host names, domains (".example.org" or
// "example.org" matches it and its subdomains) and "*" for every host.
bool NoProxyMatches(const std::string& list, const std::string& host);

}  // namespace cli

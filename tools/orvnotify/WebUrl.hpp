// URLs on the command line (RFC 3986): scheme://[user@]host[:port][/path], host a name,
// an IPv4 address or an [IPv6] literal. The target of `orvnotify web URL` and proxies
// (--proxy socks5://user@host:port, http_proxy and the like).
#pragma once

#include <string>

namespace cli {

struct WebUrl {
  std::string scheme;    // lower case: "http", "socks5", ...
  std::string user;      // percent-decoded; empty when none
  std::string password;  // percent-decoded; only proxies from the environment carry one
  bool hasPassword = false;
  std::string host;         // without the brackets of an IPv6 literal
  unsigned short port = 0;  // 0: the scheme's default
  std::string path;         // from the first "/" on (query included); empty when none
};

// False for anything that is not such a URL (no "://", no host, a bad port, CR or LF).
// defaultScheme is taken when the text has no "scheme://" (the environment's proxies may
// be written "host:port"); null requires one.
bool ParseWebUrl(const std::string& text, const char* defaultScheme, WebUrl* url);

}  // namespace cli

// ProxySettings: the proxy in front of a server, as the C interface names its kinds
// (PROXY_TYPE: none, SOCKS 4, SOCKS 5 with user name and password, an HTTP proxy). The
// one description every channel passes on; the password wipes itself when it goes.
#pragma once

#include <string>
#include <utility>

#include "source/util/crypto/SecretString.hpp"

namespace net {

struct ProxySettings {
  enum { kNone = 0, kSocks4 = 1, kSocks5 = 2, kHttp = 3 };  // PROXY_TYPE's values

  int type = kNone;
  std::string host;
  unsigned short port = 0;
  std::string user;
  SecretString password;

  // The kind a request names: "socks4", "socks5" or "http"; anything else kNone.
  static int KindNamed(const std::string& name) {
    if (name == "socks4") return kSocks4;
    if (name == "socks5") return kSocks5;
    return name == "http" ? kHttp : kNone;
  }

  static ProxySettings Of(int type, std::string host, unsigned short port, std::string user,
                          const std::string& password) {
    ProxySettings proxy;
    proxy.type = type;
    proxy.host = std::move(host);
    proxy.port = port;
    proxy.user = std::move(user);
    proxy.password.assign(password);
    return proxy;
  }

  bool IsSocks() const { return type == kSocks4 || type == kSocks5; }
  bool IsHttp() const { return type == kHttp; }
};

}  // namespace net

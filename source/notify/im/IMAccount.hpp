// The login of one IM conversation: the network's server, the account, the proxy in
// front of the server. The channel fills it from its settings; the sender logs in with
// it and keeps no reference to the channel.
#pragma once

#include <string>

#include "source/util/crypto/SecretString.hpp"
#include "source/util/net/ProxySettings.hpp"

namespace im {

struct IMAccount {
  int type = 0;
  std::string host;
  unsigned short port = 0;
  std::string user;
  SecretString password;
  net::ProxySettings proxy;
};

}  // namespace im

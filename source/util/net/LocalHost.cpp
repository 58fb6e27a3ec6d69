// The local host's name (gethostname) and what getaddrinfo (RFC 3493) knows of it.
#include "source/util/net/LocalHost.hpp"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "source/platform/AddrInfoList.hpp"
#include "source/util/net/Resolver.hpp"

std::string LocalHostName() {
  char name[256] = {0};  // HOST_NAME_MAX is 64 on Linux
  // The last byte is kept out of the call and stays zero, since a name cut to fit may come back
  // without a terminator.
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

bool ResolveLocalHost(std::string* canonicalName, std::string* firstAddress, unsigned char firstIpv4[4],
                      const Deadline& deadline) {
  const std::string name = LocalHostName();
  if (name.empty()) return false;
  addrinfo hints{};
  hints.ai_flags = AI_CANONNAME;
  hints.ai_family = AF_UNSPEC;
  // A fixed socket type keeps getaddrinfo from listing the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  AddrInfoList list;
  if (net::Resolve(name.c_str(), nullptr, hints, deadline, &list) != 0 || !list) return false;
  // getaddrinfo puts the canonical name in the first entry only.
  if (canonicalName != nullptr && list->ai_canonname != nullptr) *canonicalName = list->ai_canonname;
  if (firstAddress != nullptr) {
    for (const addrinfo* a = list.get(); a != nullptr; a = a->ai_next) {
      if (a->ai_family != AF_INET6 && a->ai_family != AF_INET) continue;
      char host[NI_MAXHOST];
      if (::getnameinfo(a->ai_addr, a->ai_addrlen, host, sizeof host, nullptr, 0, NI_NUMERICHOST) == 0)
        *firstAddress = host;
      // The search ends at the first IP entry even when its text could not be made.
      break;
    }
  }
  if (firstIpv4 != nullptr) {
    for (const addrinfo* a = list.get(); a != nullptr; a = a->ai_next) {
      if (a->ai_family != AF_INET) continue;
      std::memcpy(firstIpv4, &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr, 4);
      break;
    }
  }
  return true;
}

/*
 * Converts an IP literal and port into the form bind expects, and reads the port back from a bound
 * socket, which is how a server that asked for port 0 learns its number.
 */
#include "SockAddr.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace orvtest {

socklen_t MakeSockAddr(const std::string& host, uint16_t port, sockaddr_storage* out) {
  *out = sockaddr_storage{};
  if (host.find(':') != std::string::npos) {
    auto* a = reinterpret_cast<sockaddr_in6*>(out);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(port);
    return ::inet_pton(AF_INET6, host.c_str(), &a->sin6_addr) == 1 ? sizeof *a : 0;
  }
  auto* a = reinterpret_cast<sockaddr_in*>(out);
  a->sin_family = AF_INET;
  a->sin_port = htons(port);
  return ::inet_pton(AF_INET, host.c_str(), &a->sin_addr) == 1 ? sizeof *a : 0;
}

uint16_t BoundPort(int fd) {
  // Large enough for either family; ss_family then tells which layout holds the port.
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
  return ntohs(ss.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port
                                        : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
}

}  // namespace orvtest

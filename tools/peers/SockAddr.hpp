// Socket addresses for test peers on loopback.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>

namespace orvtest {

// Fills *out with host (an IPv4 or IPv6 literal, IPv6 when it has a ':') and port;
// returns the address length, or 0 when host is not such a literal.
socklen_t MakeSockAddr(const std::string& host, uint16_t port, sockaddr_storage* out);

// The local port a socket is bound to.
uint16_t BoundPort(int fd);

}  // namespace orvtest

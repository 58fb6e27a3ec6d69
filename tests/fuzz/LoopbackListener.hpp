// For fuzz targets that feed their input through a real socket: one listening TCP socket
// on 127.0.0.1 for the whole run, made on first use.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

// The listening socket; *port gets its port.
inline int LoopbackListener(uint16_t* port) {
  static int fd = -1;
  static uint16_t bound = 0;
  if (fd < 0) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
      __builtin_trap();
    bound = ntohs(a.sin_port);
  }
  *port = bound;
  return fd;
}

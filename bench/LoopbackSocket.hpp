// The benchmarks' receivers: a socket bound to a free port on 127.0.0.1.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

// type SOCK_STREAM (listening, with backlog) or SOCK_DGRAM; the socket, its port in *port.
inline int BindLoopback(int type, unsigned short* port, int backlog = 64) {
  int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (type == SOCK_STREAM) {
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  if (type == SOCK_STREAM) ::listen(fd, backlog);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  return fd;
}

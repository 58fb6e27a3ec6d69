/*
 * Binds a UDP socket to an address literal and hands out one datagram for each Receive call. A
 * failed bind puts m_fd back to -1, which makes Receive return "" at once and the destructor close
 * nothing.
 */
#include "support/SyslogReceiver.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace orvtest {

SyslogReceiver::SyslogReceiver(const std::string& host, uint16_t port) {
  sockaddr_storage address{};
  socklen_t length = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  // Both pointers view the same zeroed storage, so whichever parse succeeds also sets the family
  // that socket() is given below.
  if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    length = sizeof *v4;
  } else if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    length = sizeof *v6;
  } else {
    m_error = "not an address: " + host;
    return;
  }
  m_fd = ::socket(address.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    // The message is built before close(), which could overwrite errno.
    m_error = "bind " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
    ::close(m_fd);
    m_fd = -1;
  }
}

SyslogReceiver::~SyslogReceiver() {
  if (m_fd >= 0) ::close(m_fd);
}

std::string SyslogReceiver::Receive(std::chrono::milliseconds limit) {
  if (m_fd < 0) return "";
  pollfd p{m_fd, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) return "";
  // Larger than the biggest UDP payload over IPv4 (65507 bytes), so a datagram is not cut short.
  // An empty datagram gives "", the same as a timeout.
  std::vector<char> buffer(65536);
  ssize_t n = ::recv(m_fd, buffer.data(), buffer.size(), 0);
  return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : "";
}

}  // namespace orvtest

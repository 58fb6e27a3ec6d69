#include "support/UdpReceiver.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tools/peers/SockAddr.hpp"

namespace orvtest {

UdpReceiver::UdpReceiver(const std::string& address, uint16_t port) : UdpReceiver(address, port, std::nothrow) {
  // The delegated constructor has finished, so the destructor runs on this throw; with m_fd at -1
  // it closes nothing.
  if (m_fd < 0) throw std::runtime_error("UdpReceiver: " + m_error);
}

UdpReceiver::UdpReceiver(const std::string& address, uint16_t port, const std::nothrow_t&) {
  sockaddr_storage ss;
  socklen_t len = MakeSockAddr(address, port, &ss);
  if (len == 0) {
    m_error = "not an address: " + address;
    return;
  }
  m_fd = ::socket(ss.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&ss), len) == 0) {
    // Asked from the kernel, since port may have been 0.
    m_port = BoundPort(m_fd);
    return;
  }
  // Reached when either socket() or bind() failed; errno is read before close() can change it.
  m_error = "bind " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

UdpReceiver::~UdpReceiver() {
  if (m_fd >= 0) ::close(m_fd);
}

std::string UdpReceiver::Receive(int waitMs) { return ReceiveAndAnswer("", waitMs); }

std::string UdpReceiver::ReceiveAndAnswer(const std::string& reply, int waitMs) {
  return ReceiveAndReply([&](const std::string&) { return reply; }, waitMs);
}

std::string UdpReceiver::ReceiveAndReply(const std::function<std::string(const std::string&)>& answer,
                                         int waitMs) {
  if (m_fd < 0) return "";
  pollfd p{m_fd, POLLIN, 0};
  if (::poll(&p, 1, waitMs) <= 0) return "";
  std::string buf(65536, '\0');
  sockaddr_storage from{};
  socklen_t len = sizeof from;
  ssize_t n = ::recvfrom(m_fd, &buf[0], buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
  // Trimmed to the datagram's length. An error or an empty datagram gives "" and answer is not
  // called.
  buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
  std::string reply = n > 0 ? answer(buf) : std::string();
  // Sent from the bound socket, so the reply comes from the very port the client wrote to.
  if (!reply.empty()) ::sendto(m_fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
  return buf;
}

TrapPortOverride::TrapPortOverride(uint16_t port) {
  ::setenv("ORVNOTIFY_SNMP_TRAP_PORT", std::to_string(port).c_str(), 1);
}

// The variable is removed, not put back to an earlier value, so overrides do not nest.
TrapPortOverride::~TrapPortOverride() { ::unsetenv("ORVNOTIFY_SNMP_TRAP_PORT"); }

}  // namespace orvtest

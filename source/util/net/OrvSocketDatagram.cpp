// OrvSocket: datagrams to the prepared address and from any source.
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "frame/DebugTrace.hpp"
#include "source/util/net/OrvSocket.hpp"
#include "source/util/net/SocketCalls.hpp"

using socketcalls::AddressText;

int OrvSocket::recvFromWithTimeout(char* buffer, int length, int flags) {
  m_lastError = ERR_NONE;
  int r = waitFor(POLLIN, m_timeout, nullptr, true);
  if (r <= 0) {
    m_lastError = r == 0 ? ERR_TIMEOUT : ERR_RECV;
    return m_lastError;
  }
  ssize_t n;
  do n = ::recvfrom(m_socket, buffer, static_cast<size_t>(length), flags, nullptr, nullptr);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    noteSystemError();
    m_lastError = ERR_RECV;
    return m_lastError;
  }
  return static_cast<int>(n);
}

int OrvSocket::recvFrom(char* buffer, int length, std::string* fromAddress, unsigned short* fromPort,
                        int flags) {
  if (m_addrInfo == nullptr) {
    m_lastError = ERR_UNKNOWN;
    return 0;
  }
  // The source goes into a buffer of its own, so the prepared destination stays as it was.
  sockaddr_storage from{};
  socklen_t length_ = sizeof from;
  ssize_t n;
  do
    n = ::recvfrom(m_socket, buffer, static_cast<size_t>(length), flags, reinterpret_cast<sockaddr*>(&from),
                   &length_);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    noteSystemError();
    m_lastError = ERR_RECV;
    return -1;
  }
  const sockaddr* sa = reinterpret_cast<const sockaddr*>(&from);
  if (fromAddress != nullptr) *fromAddress = AddressText(sa);
  if (fromPort != nullptr) {
    if (sa->sa_family == AF_INET) *fromPort = ntohs(reinterpret_cast<const sockaddr_in*>(sa)->sin_port);
    if (sa->sa_family == AF_INET6) *fromPort = ntohs(reinterpret_cast<const sockaddr_in6*>(sa)->sin6_port);
  }
  m_lastError = ERR_NONE;
  return static_cast<int>(n);
}

int OrvSocket::sendTo(const char* buffer, int length, const char*, unsigned short, int flags) {
  if (m_addrInfo == nullptr) {
    m_lastError = ERR_SEND;
    return ERR_SEND;
  }
  const sockaddr* to = m_datagramConnected ? nullptr : m_addrInfo->ai_addr;
  const socklen_t toLength = m_datagramConnected ? 0 : m_addrInfo->ai_addrlen;
  ssize_t n;
  do n = ::sendto(m_socket, buffer, static_cast<size_t>(length), flags | MSG_NOSIGNAL, to, toLength);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    noteSystemError();
    DebugTrace(ORV_TRACE_DETAIL, "OrvSocket::sendTo()", "sendto() failed, GetLastError=%d, [%s(%d)]\n\n",
               m_systemError, ORV_POS);
    m_lastError = ERR_SEND;
    return ERR_SEND;
  }
  m_lastError = ERR_NONE;
  return static_cast<int>(n);
}

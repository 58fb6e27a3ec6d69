// OrvSocket: making, binding and connecting the handle, and resolving names
// (getaddrinfo, RFC 3493). A stream connect races every address of the name (RFC 8305).
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

#include "frame/DebugTrace.hpp"
#include "source/util/net/AddressRace.hpp"
#include "source/util/net/LocalHost.hpp"
#include "source/util/net/OrvSocket.hpp"
#include "source/util/net/Resolver.hpp"
#include "source/util/net/SocketCalls.hpp"

using socketcalls::AddressText;
using socketcalls::Resolve;

bool OrvSocket::create(int family, unsigned short port, int type, const char* address) {
  close();
  int protocol = type == SOCK_DGRAM ? IPPROTO_UDP : 0;
  m_socket = ::socket(family, type | SOCK_CLOEXEC, protocol);
  if (m_socket == -1) {
    noteSystemError();
    DebugTrace(ORV_TRACE_DETAIL, "OrvSocket::create()", "socket() failed, GetLastError=%d, [%s(%d)]\n\n",
               m_systemError, ORV_POS);
    m_lastError = ERR_CREATE;
    return false;
  }
  m_type = type;
  m_family = family;
  if (port == 0) return true;
  return bind(port, address);
}

bool OrvSocket::bind(unsigned short port, const char* address) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = address ? ::inet_addr(address) : htonl(INADDR_ANY);
  if (::bind(m_socket, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    noteSystemError();
    DebugTrace(ORV_TRACE_DETAIL, "OrvSocket::bind()", "bind() failed, GetLastError=%d, [%s(%d)]\n\n",
               m_systemError, ORV_POS);
    m_lastError = ERR_BIND;
    return false;
  }
  return true;
}

OrvSocket* OrvSocket::accept(std::string* peerAddress) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  int fd;
  do fd = ::accept4(m_socket, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    noteSystemError();
    DebugTrace(ORV_TRACE_DETAIL, "OrvSocket::accept()", "accept() failed, GetLastError=%d, [%s(%d)]\n\n",
               m_systemError, ORV_POS);
    m_lastError = ERR_ACCEPT;
    return nullptr;
  }
  if (peerAddress != nullptr) *peerAddress = AddressText(reinterpret_cast<sockaddr*>(&peer));
  OrvSocket* accepted = CreateInstance(KIND_PLAIN, nullptr, 0, nullptr, nullptr);
  if (accepted == nullptr) {
    ::close(fd);
    m_lastError = ERR_ACCEPT;
    return nullptr;
  }
  accepted->adoptHandle(fd);
  return accepted;
}

bool OrvSocket::listen(int backlog) {
  if (::listen(m_socket, backlog) != 0) {
    noteSystemError();
    m_lastError = ERR_LISTEN;
    return false;
  }
  return true;
}

bool OrvSocket::connect(const char* host, unsigned short port, int timeoutMs) {
  const char* label = "OrvSocket::connect()";
  DebugTrace(ORV_TRACE_DETAIL, label, "lpHost=%s, port=%d, timeout=%d, [%s(%d)]\n\n", host ? host : "(null)",
             port, timeoutMs, ORV_POS);
  int wait = timeoutMs != 0 ? timeoutMs : m_timeout;
  if (wait < 0 || m_deadline.Expired()) {
    DebugTrace(ORV_TRACE_DETAIL, label, "TIMEOUT, [%s(%d)]\n\n", ORV_POS);
    m_lastError = ERR_TIMEOUT;
    return false;
  }
  if (m_addrInfo == nullptr && !PrepareAddressInfo(host, port)) return false;  // ERR_RESOLVE
  m_connectedHost = host ? host : "";
  int type = m_type != 0 ? m_type : SOCK_STREAM;
  socklen_t typeLength = sizeof type;
  if (m_socket >= 0 && m_type == 0) ::getsockopt(m_socket, SOL_SOCKET, SO_TYPE, &type, &typeLength);
  if (type == SOCK_STREAM) return connectAny(port, wait);
  setnonblock();
  const addrinfo* target = m_addrInfo.get();
  if (target->ai_family != AF_INET && target->ai_family != AF_INET6) {
    m_lastError = ERR_UNKNOWN;
    return false;
  }
  DebugTrace(ORV_TRACE_DETAIL, label, "::connect(), m_socket=%d, addr=%d, port=%d, [%s(%d)]\n\n", m_socket,
             target->ai_family, port, ORV_POS);
  int r = ::connect(m_socket, target->ai_addr, target->ai_addrlen);
  if (r != 0) {
    noteSystemError();
    if (m_systemError != EINPROGRESS && m_systemError != EAGAIN && m_systemError != EWOULDBLOCK) {
      DebugTrace(ORV_TRACE_DETAIL, label, "connect() failed, GetLastError=%d, [%s(%d)]\n\n", m_systemError,
                 ORV_POS);
      // Refused before anything was sent: still a connection that could not be made (a
      // proxy socket reports its own proxy code over this).
      m_lastError = ERR_CONNECT;
      return false;
    }
  }
  setblock();
  if (r == 0) {
    m_lastError = ERR_NONE;
    m_datagramConnected = true;
    return true;
  }
  short revents = 0;
  if (waitFor(POLLOUT, wait, &revents) <= 0) {
    DebugTrace(ORV_TRACE_DETAIL, label, "TIMEOUT, [%s(%d)]\n\n", ORV_POS);
    m_lastError = ERR_TIMEOUT;
    return false;
  }
  // A failed connect shows POLLERR/POLLHUP, the exception condition of select.
  if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
    int soError = 0;
    socklen_t len = sizeof soError;
    ::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &soError, &len);
    m_systemError = soError;
    DebugTrace(ORV_TRACE_DETAIL, label, "FD_ISSET() failed, GetLastError=%d, [%s(%d)]\n\n", m_systemError,
               ORV_POS);
    m_lastError = ERR_CONNECT;
    return false;
  }
  int soError = 0;
  socklen_t len = sizeof soError;
  if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0) {
    m_systemError = soError != 0 ? soError : errno;
    DebugTrace(ORV_TRACE_DETAIL, label, "getsockopt() failed, GetLastError=%d, [%s(%d)]\n\n", m_systemError,
               ORV_POS);
    m_lastError = ERR_CONNECT;
    return false;
  }
  m_lastError = ERR_NONE;
  m_datagramConnected = true;
  return true;
}

bool OrvSocket::connectAny(unsigned short port, int waitMs) {
  const char* label = "OrvSocket::connect()";
  std::vector<const addrinfo*> order = address_race::AttemptOrder(m_addrInfo.get());
  if (order.empty()) {
    m_lastError = ERR_UNKNOWN;
    return false;
  }
  // The socket made for the first address's family takes the first attempt.
  int family = m_family;
  socklen_t length = sizeof family;
  if (m_socket >= 0 && family == 0 && ::getsockopt(m_socket, SOL_SOCKET, SO_DOMAIN, &family, &length) != 0)
    family = AF_UNSPEC;
  if (m_socket >= 0 && family != order.front()->ai_family) {
    ::close(m_socket);
    m_socket = -1;
  }
  address_race::Outcome outcome = address_race::Connect(order, m_socket, waitMs, m_deadline);
  m_socket = outcome.fd;
  m_type = outcome.fd >= 0 ? SOCK_STREAM : 0;
  m_family = outcome.fd >= 0 ? outcome.address->ai_family : 0;
  if (outcome.fd >= 0) {
    DebugTrace(ORV_TRACE_DETAIL, label, "connected to %s port %d (address %d of %d), [%s(%d)]\n\n",
               AddressText(outcome.address->ai_addr).c_str(), port,
               static_cast<int>(std::find(order.begin(), order.end(), outcome.address) - order.begin()) + 1,
               static_cast<int>(order.size()), ORV_POS);
    m_lastError = ERR_NONE;
    return true;
  }
  m_systemError = outcome.lastErrno;
  m_lastError = outcome.timedOut ? ERR_TIMEOUT : ERR_CONNECT;
  DebugTrace(ORV_TRACE_DETAIL, label, "no address of %d answered, GetLastError=%d, error=%d, [%s(%d)]\n\n",
             static_cast<int>(order.size()), m_systemError, m_lastError, ORV_POS);
  return false;
}

std::string OrvSocket::localAddressText() const {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (m_socket < 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) return "";
  return AddressText(reinterpret_cast<const sockaddr*>(&local));
}

bool OrvSocket::PrepareAddressInfo(const char* host, unsigned short port) {
  m_addrInfo.reset();
  m_datagramConnected = false;  // datagrams name the new address until a connect ties the socket to it
  char service[8];
  *std::to_chars(service, service + sizeof service - 1, port).ptr = '\0';  // no printf on every send
  AddrInfoList list;
  // The lookup is a wait like any other: its own time-out, and the call's deadline.
  int r = Resolve(host, service, Deadline::Earlier(m_deadline, Deadline::In(m_timeout)), &list);
  if (r != 0) {
    DebugTrace(ORV_TRACE_DETAIL, "OrvSocket::PrepareAddressInfo()",
               "getaddrinfo() failed, GetLastError=%d, [%s(%d)]\n\n", r, ORV_POS);
    // So a caller's connect or send names the cause.
    m_lastError = r == net::kResolveTimedOut ? ERR_TIMEOUT : ERR_RESOLVE;
    return false;
  }
  m_addrInfo = std::move(list);
  return true;
}

int OrvSocket::preparedFamily() const { return m_addrInfo ? m_addrInfo->ai_family : AF_INET; }

int OrvSocket::GetIPFamily(const char* host) {
  AddrInfoList list;
  if (Resolve(host, nullptr, Deadline(), &list) != 0 || !list) return AF_INET;
  return list->ai_family;
}

namespace {
// Exactly four dot-separated groups of 1 to 3 digits, each at most 255.
bool IsDottedIPv4(const char* text) {
  int groups = 0;
  const char* p = text;
  for (;;) {
    int digits = 0, value = 0;
    while (*p >= '0' && *p <= '9') {
      if (++digits > 3) return false;
      value = value * 10 + (*p++ - '0');
    }
    if (digits == 0 || value > 255) return false;
    ++groups;
    if (*p == '\0') return groups == 4;
    if (*p != '.' || groups == 4) return false;
    ++p;
  }
}
}  // namespace

int OrvSocket::GetHostByName(const char* host, unsigned char address[4], const Deadline& deadline) {
  std::string localName;
  if (host == nullptr || *host == '\0') {
    localName = LocalHostName();
    host = localName.c_str();
  }
  if (IsDottedIPv4(host)) {
    in_addr_t a = ::inet_addr(host);
    std::memcpy(address, &a, 4);
    return 0;
  }
  // getaddrinfo instead of gethostbyname: the same answer, and safe across threads.
  addrinfo hints{};
  hints.ai_family = AF_INET;
  AddrInfoList list;
  const int r = net::Resolve(host, nullptr, hints, deadline, &list);
  if (r == net::kResolveTimedOut) return ERR_TIMEOUT;
  if (r != 0 || !list) return ERR_RESOLVE;
  const auto* sin = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
  std::memcpy(address, &sin->sin_addr, 4);
  return address[0] == 0 ? ERR_RESOLVE : 0;
}

// OrvSocket over POSIX sockets: resolution with getaddrinfo (RFC 3493), waits with
// poll on the single handle, sends that never raise SIGPIPE.
#include "source/util/net/OrvSocket.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "frame/DebugTrace.hpp"
#include "orvnotify/orvnotify_codes.h"
#include "source/platform/SocketPlatform.hpp"
#include "source/util/net/AddressRace.hpp"
#include "source/util/net/LocalHost.hpp"
#include "source/util/net/OrvSecureHandler.hpp"

static_assert(static_cast<int>(OrvSocket::TYPE_STREAM) == static_cast<int>(SOCK_STREAM) &&
                  static_cast<int>(OrvSocket::TYPE_DATAGRAM) == static_cast<int>(SOCK_DGRAM),
              "OrvSocket's socket types are the system's");
static_assert(static_cast<int>(OrvSocket::SEND_MORE) == static_cast<int>(MSG_MORE), "SEND_MORE is MSG_MORE");

namespace {

// Live socket objects; the first starts the socket platform and the last cleans it up.
// A mutex, not just an atomic, so a clean-up never overtakes the next start-up.
std::mutex g_instanceLock;
long g_instances = 0;

struct ErrorText {
  int code;
  const char* text;
};
#define ORV_SOCKET_ERROR_ROW(name, value, description) {(value), (description)},
const ErrorText kErrorTexts[] = {ORV_SOCKET_ERRORS(ORV_SOCKET_ERROR_ROW)};
#undef ORV_SOCKET_ERROR_ROW

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

enum ZeroWait { kZeroIsForever, kZeroIsPoll };

// Waits for one event on fd within waitMs; a zero wait is unbounded or a bare poll as the
// caller says, and a negative wait has already expired. Returns poll's result (0 on
// time-out), retrying after signals.
int WaitFor(int fd, short events, int waitMs, short* revents, ZeroWait zero = kZeroIsForever) {
  if (waitMs < 0) return 0;
  pollfd p{fd, events, 0};
  bool forever = waitMs == 0 && zero == kZeroIsForever;
  int64_t deadline = NowMs() + waitMs;
  for (;;) {
    int slice = forever ? -1 : static_cast<int>(deadline - NowMs());
    if (!forever && slice < 0) slice = 0;
    int r = ::poll(&p, 1, slice);
    if (r < 0 && errno == EINTR) continue;
    if (revents != nullptr) *revents = p.revents;
    return r;
  }
}

// Remaining budget of a time-out started at startMs; negative once spent.
int Remaining(int timeoutMs, int64_t startMs) {
  int64_t left = static_cast<int64_t>(timeoutMs) - (NowMs() - startMs);
  return left <= 0 ? -1 : static_cast<int>(left);
}

ssize_t RecvRetry(int fd, char* buffer, size_t length, int flags) {
  ssize_t n;
  do n = ::recv(fd, buffer, length, flags);
  while (n < 0 && errno == EINTR);
  return n;
}

ssize_t SendRetry(int fd, const char* buffer, size_t length, int flags) {
  ssize_t n;
  do n = ::send(fd, buffer, length, flags | MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  return n;
}

std::string AddressText(const sockaddr* sa) {
  char text[1024] = "";
  if (sa->sa_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, text, sizeof text);
  else if (sa->sa_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, text, sizeof text);
  return text;
}

// getaddrinfo with the wrapper's hints; null/empty host means the local host name, and
// then no service is asked for.
int Resolve(const char* host, const char* service, AddrInfoList* out) {
  std::string localName;
  if (host == nullptr || *host == '\0') {
    localName = LocalHostName();
    host = localName.c_str();
    service = nullptr;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  // An IPv4 or IPv6 literal is its own answer: no name service is asked.
  unsigned char literal[sizeof(in6_addr)];
  if (::inet_pton(AF_INET, host, literal) == 1 || ::inet_pton(AF_INET6, host, literal) == 1)
    hints.ai_flags |= AI_NUMERICHOST;
  return GetAddrInfo(host, service, &hints, out);
}

}  // namespace

OrvSocket::OrvSocket() {
  std::lock_guard<std::mutex> lock(g_instanceLock);
  if (g_instances++ == 0) SocketPlatformStartup();
}

OrvSocket::~OrvSocket() {
  DebugTrace(ORV_TRACE_DETAIL, "OrvSocket::~OrvSocket()", "m_socket=%d[%s(%d)]\n\n", m_socket, ORV_POS);
  if (m_socket != -1) OrvSocket::close();
  m_addrInfo.reset();  // before the platform clean-up below, as the socket itself
  std::lock_guard<std::mutex> lock(g_instanceLock);
  if (--g_instances == 0) SocketPlatformCleanup();
}

OrvSocket* OrvSocket::CreateInstance(OrvSocket* model) { return model ? model->_clone() : nullptr; }

const char* OrvSocket::ErrorText(int internalCode) {
  for (const auto& e : kErrorTexts)
    if (e.code == internalCode) return e.text;
  return "";
}

int OrvSocket::PublicCode(int internalCode) {
  if (internalCode == ERR_NONE) return ORV_SOCK_OK;
  if (internalCode > 0) return ORV_SOCK_UNKNOWN;
  switch (internalCode) {
    case ERR_CREATE:
      return ORV_SOCK_CREATE_FAILED;
    case ERR_CONNECT:
      return ORV_SOCK_CONNECT_FAILED;
    case ERR_RESOLVE:
      return ORV_SOCK_UNRESOLVED;
    case ERR_PROXY_AUTH:
      return ORV_SOCK_PROXY_AUTH;
    case ERR_TIMEOUT:
      return ORV_SOCK_TIMEOUT;
    default:
      // Every proxy code (ERR_PROXY_GENERAL and below) reads as a failed proxy.
      return internalCode <= ERR_PROXY_GENERAL ? ORV_SOCK_PROXY_FAILED : ORV_SOCK_IO_FAILED;
  }
}

void OrvSocket::noteSystemError() { m_systemError = WinsockCodeFromErrno(errno); }

int OrvSocket::waitFor(short events, int waitMs, short* revents, bool zeroPolls) const {
  if (zeroPolls && waitMs == 0) return m_deadline.Expired() ? 0 : WaitFor(m_socket, events, 0, revents, kZeroIsPoll);
  return WaitFor(m_socket, events, m_deadline.Cap(waitMs), revents);
}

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

int OrvSocket::LastError() {
  DebugTrace(ORV_TRACE_DETAIL, "OrvSocket::LastError()", "native error=%d[%s(%d)]\n\n", m_lastError, ORV_POS);
  return PublicCode(m_lastError);
}

bool OrvSocket::close() {
  if (m_tls) m_tls->closeNotify();
  m_tls.reset();
  if (m_socket != -1) ::close(m_socket);
  m_socket = -1;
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
  int type = SOCK_STREAM;
  socklen_t typeLength = sizeof type;
  if (m_socket >= 0) ::getsockopt(m_socket, SOL_SOCKET, SO_TYPE, &type, &typeLength);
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
    if (m_systemError != kWsaEWouldBlock) {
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
    m_systemError = WinsockCodeFromErrno(soError);
    DebugTrace(ORV_TRACE_DETAIL, label, "FD_ISSET() failed, GetLastError=%d, [%s(%d)]\n\n", m_systemError,
               ORV_POS);
    m_lastError = ERR_CONNECT;
    return false;
  }
  int soError = 0;
  socklen_t len = sizeof soError;
  if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0) {
    m_systemError = WinsockCodeFromErrno(soError != 0 ? soError : errno);
    DebugTrace(ORV_TRACE_DETAIL, label, "getsockopt() failed, GetLastError=%d, [%s(%d)]\n\n", m_systemError,
               ORV_POS);
    m_lastError = ERR_CONNECT;
    return false;
  }
  m_lastError = ERR_NONE;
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
  int family = AF_UNSPEC;
  socklen_t length = sizeof family;
  if (m_socket >= 0 && (::getsockopt(m_socket, SOL_SOCKET, SO_DOMAIN, &family, &length) != 0 ||
                        family != order.front()->ai_family)) {
    ::close(m_socket);
    m_socket = -1;
  }
  address_race::Outcome outcome = address_race::Connect(order, m_socket, waitMs, m_deadline);
  m_socket = outcome.fd;
  if (outcome.fd >= 0) {
    DebugTrace(ORV_TRACE_DETAIL, label, "connected to %s port %d (address %d of %d), [%s(%d)]\n\n",
               AddressText(outcome.address->ai_addr).c_str(), port,
               static_cast<int>(std::find(order.begin(), order.end(), outcome.address) - order.begin()) + 1,
               static_cast<int>(order.size()), ORV_POS);
    m_lastError = ERR_NONE;
    return true;
  }
  m_systemError = WinsockCodeFromErrno(outcome.lastErrno);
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

bool OrvSocket::setNoDelay() {
  int one = 1;
  return m_socket >= 0 && ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) == 0;
}

bool OrvSocket::setOpts(int kind, const void* value, int length, int) {
  int options[2] = {0, 0};
  int count = 0;
  switch (kind) {
    case 1:
      options[count++] = SO_RCVTIMEO;
      break;
    case 2:
      options[count++] = SO_SNDTIMEO;
      break;
    case 3:
      options[count++] = SO_RCVTIMEO;
      options[count++] = SO_SNDTIMEO;
      break;
    default:
      return false;
  }
  if (value == nullptr) return false;
  // Winsock takes these time-outs as a 32-bit count of milliseconds; POSIX as a timeval.
  timeval tv{};
  if (length == static_cast<int>(sizeof(int32_t))) {
    int32_t ms;
    std::memcpy(&ms, value, sizeof ms);
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
  } else if (length == static_cast<int>(sizeof(timeval))) {
    std::memcpy(&tv, value, sizeof tv);
  } else {
    return false;
  }
  for (int i = 0; i < count; ++i)
    if (::setsockopt(m_socket, SOL_SOCKET, options[i], &tv, sizeof tv) != 0) return false;
  return true;
}

bool OrvSocket::getOpts(int, void*, int*, int) { return true; }

void OrvSocket::setTimeOut(int ms) { m_timeout = ms; }

int OrvSocket::getTimeOut() { return m_timeout; }

bool OrvSocket::listen(int backlog) {
  if (::listen(m_socket, backlog) != 0) {
    noteSystemError();
    m_lastError = ERR_LISTEN;
    return false;
  }
  return true;
}

int OrvSocket::tlsRecv(char* buffer, int length, int waitMs) {
  int n = m_tls->readWithin(buffer, length, waitMs);
  if (n >= 0) return n;
  m_lastError = n == OrvSecureHandler::ERR_READ_TIMEOUT ? ERR_TIMEOUT
                : n == OrvSecureHandler::ERR_PEER_ALERT  ? ERR_TLS_HANDSHAKE
                                                         : ERR_RECV;
  return m_lastError;
}

int OrvSocket::tlsSend(const char* buffer, int length) {
  int n = m_tls->writeAll(buffer, length);
  if (n == length) return n;
  // The server refused the session with an alert (our certificate): a TLS failure.
  return n == OrvSecureHandler::ERR_PEER_ALERT ? ERR_TLS_HANDSHAKE : ERR_SEND;
}

int OrvSocket::_recv(char* buffer, int length, int flags, int waitMs) {
  m_lastError = ERR_NONE;
  if (m_tls) return tlsRecv(buffer, length, waitMs);
  if (waitFor(POLLIN, waitMs, nullptr) <= 0) {
    noteSystemError();
    DebugTrace(ORV_TRACE_DETAIL, "OrvSocket::_recv()", "select() failed, GetLastError=%d, [%s(%d)]\n\n",
               m_systemError, ORV_POS);
    m_systemError = 0;
    m_lastError = ERR_TIMEOUT;
    return ERR_TIMEOUT;
  }
  ssize_t n = RecvRetry(m_socket, buffer, static_cast<size_t>(length), flags);
  if (n < 0) {
    noteSystemError();
    DebugTrace(ORV_TRACE_DETAIL, "OrvSocket::_recv()", "recv() failed, GetLastError=%d, [%s(%d)]\n\n",
               m_systemError, ORV_POS);
    m_lastError = ERR_RECV;
    return ERR_RECV;
  }
  return static_cast<int>(n);
}

// Moves what the send buffer takes now (MSG_DONTWAIT): a blocking send of a long buffer
// would wait for all of it, past the time-out and the deadline.
int OrvSocket::_send(const char* buffer, int length, int flags, int waitMs) {
  if (m_tls) return waitMs < 0 ? ERR_TIMEOUT : tlsSend(buffer, length);
  int64_t start = NowMs();
  ssize_t n;
  // The send comes first and the wait only when the send buffer is full: a socket with
  // room takes the data at once, so most sends cost one system call, not a poll and a
  // send. The time-out still bounds every wait.
  for (;;) {
    n = SendRetry(m_socket, buffer, static_cast<size_t>(length), flags | MSG_DONTWAIT);
    if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) break;
    int wait = waitMs <= 0 ? waitMs : Remaining(waitMs, start);
    if (waitFor(POLLOUT, wait, nullptr) <= 0) {
      DebugTrace(ORV_TRACE_DETAIL, "OrvSocket::_send()", "TIMEOUT, [%s(%d)]\n\n", ORV_POS);
      m_systemError = 0;
      return ERR_TIMEOUT;
    }
  }
  if (n <= 0) {
    noteSystemError();
    DebugTrace(ORV_TRACE_DETAIL, "OrvSocket::_send()", "send() failed, GetLastError=%d, [%s(%d)]\n\n",
               m_systemError, ORV_POS);
    return ERR_SEND;
  }
  return static_cast<int>(n);
}

// The loop under recv and send: one transfer, or (with "all") until length bytes moved
// or the peer closed, within m_timeout and the deadline. Returns the count moved; a
// failure is left in m_lastError. A send never writes into buffer.
int OrvSocket::transferLoop(char* buffer, int length, bool all, int flags, bool sending) {
  const char* label = sending ? "OrvSocket::send()" : "OrvSocket::recv()";
  int done = 0;
  int64_t start = NowMs();
  for (;;) {
    int n;
    if (m_timeout != 0 || m_deadline.IsSet()) {
      int remaining = m_timeout != 0 ? Remaining(m_timeout, start) : 0;
      if (remaining < 0 || m_deadline.Expired()) {
        DebugTrace(ORV_TRACE_DETAIL, label, "TIMEOUT, [%s(%d)]\n\n", ORV_POS);
        m_lastError = ERR_TIMEOUT;
        return done;
      }
      n = sending ? _send(buffer + done, length - done, flags, remaining)
                  : _recv(buffer + done, length - done, flags, remaining);
      if (n < 0) {
        if (!sending)
          DebugTrace(ORV_TRACE_DETAIL, label, "_recv() failed, GetLastError=%d, [%s(%d)]\n\n", m_systemError,
                     ORV_POS);
        m_lastError = n;
        break;
      }
    } else if (m_tls) {
      n = sending ? tlsSend(buffer + done, length - done) : tlsRecv(buffer + done, length - done, 0);
      if (n < 0) {
        m_lastError = n;
        break;
      }
    } else {
      size_t rest = static_cast<size_t>(length - done);
      ssize_t r = sending ? SendRetry(m_socket, buffer + done, rest, flags)
                          : RecvRetry(m_socket, buffer + done, rest, flags);
      if (r < 0) {
        noteSystemError();
        if (!sending)
          DebugTrace(ORV_TRACE_DETAIL, label, "recv() failed, GetLastError=%d[%s(%d)]\n\n", m_systemError,
                     ORV_POS);
        m_lastError = sending ? ERR_SEND : ERR_RECV;
        break;
      }
      n = static_cast<int>(r);
    }
    done += n;
    if (done >= length || n == 0 || !all) {
      m_lastError = ERR_NONE;
      DebugTrace(ORV_TRACE_DETAIL, label, sending ? "nSend=%d, [%s(%d)]\n\n" : "nRecv=%d, [%s(%d)]\n\n", done,
                 ORV_POS);
      return done;
    }
  }
  if (m_systemError == kWsaEConnReset) {
    DebugTrace(ORV_TRACE_DETAIL, label, "WSAECONNRESET, GetLastError=%d[%s(%d)]\n\n", m_systemError, ORV_POS);
    m_lastError = ERR_RESET;
  } else if (m_systemError == kWsaETimedOut) {
    DebugTrace(ORV_TRACE_DETAIL, label, "WSAETIMEDOUT, GetLastError=%d[%s(%d)]\n\n", m_systemError, ORV_POS);
    m_lastError = ERR_TIMEOUT;
  }
  return done;
}

int OrvSocket::recv(char* buffer, int length, bool all, int flags) {
  return transferLoop(buffer, length, all, flags, false);
}

int OrvSocket::send(const char* buffer, int length, bool all, int flags) {
  return transferLoop(const_cast<char*>(buffer), length, all, flags, true);
}

int OrvSocket::sendPieces(const Piece* pieces, int count, int flags) {
  constexpr int kMaxGathered = 16;  // pieces in one gather write
  int gathered = 0;
  if (!m_tls && m_socket >= 0 && count > 1 && !m_deadline.Expired()) {
    iovec vector[kMaxGathered];
    const int n = std::min(count, kMaxGathered);
    for (int i = 0; i < n; ++i)
      vector[i] = {const_cast<char*>(pieces[i].data), static_cast<size_t>(pieces[i].length)};
    msghdr message{};
    message.msg_iov = vector;
    message.msg_iovlen = static_cast<size_t>(n);
    ssize_t r;
    do r = ::sendmsg(m_socket, &message, flags | MSG_NOSIGNAL | MSG_DONTWAIT);
    while (r < 0 && errno == EINTR);
    if (r > 0) gathered = static_cast<int>(r);
  }
  // The rest (a full send buffer, a failure, more pieces than one write takes) goes
  // through send, which waits within the time-outs and reports what fails.
  int done = 0;
  for (int i = 0, at = 0; i < count; at += pieces[i].length, ++i) {
    const int skip = std::clamp(gathered - at, 0, pieces[i].length);
    const int rest = pieces[i].length - skip;
    done += skip;
    if (rest == 0) continue;
    const int n = send(pieces[i].data + skip, rest, true, flags);
    done += n > 0 ? n : 0;
    if (n != rest) return done;
  }
  m_lastError = ERR_NONE;
  return done;
}

// One line within one time-out (not one per byte: a peer that drips a line must not
// stretch the wait), and within the deadline.
int OrvSocket::recvln(char* buffer, int capacity, int, int) {
  int count = 0;
  int n;
  int64_t start = NowMs();
  for (;;) {
    char c;
    n = _recv(&c, 1, 0, m_timeout == 0 ? 0 : Remaining(m_timeout, start));
    if (n <= 0 || c == '\n') break;
    if (count >= capacity) break;  // overlong line: this byte is dropped
    buffer[count++] = c;
  }
  if (n < 0) return n;
  if (n == 0 && count == 0) return -1;
  if (count > 0 && buffer[count - 1] == '\r') --count;
  if (count < capacity) buffer[count] = '\0';
  return count;
}

int OrvSocket::recvWithTimeOut(char* buffer, int length, int flags) {
  const char* label = "OrvSocket::recvWithTimeOut()";
  m_lastError = ERR_NONE;
  if (m_tls) return tlsRecv(buffer, length, m_timeout);
  // A zero time-out only polls.
  int r = waitFor(POLLIN, m_timeout, nullptr, true);
  ssize_t n = 0;
  if (r <= 0) {
    noteSystemError();
    DebugTrace(ORV_TRACE_DETAIL, label, "select() failed, GetLastError=%d, [%s(%d)]\n\n", m_systemError,
               ORV_POS);
    m_lastError = r == 0 ? ERR_TIMEOUT : ERR_RECV;
  } else {
    n = RecvRetry(m_socket, buffer, static_cast<size_t>(length), flags);
    if (n < 0) {
      noteSystemError();
      DebugTrace(ORV_TRACE_DETAIL, label, "recv() failed, GetLastError=%d, [%s(%d)]\n\n", m_systemError,
                 ORV_POS);
      m_lastError = ERR_RECV;
    }
  }
  return m_lastError != ERR_NONE ? m_lastError : static_cast<int>(n);
}

int OrvSocket::sendWithTimeOut(const char* buffer, int length, int flags) {
  const char* label = "OrvSocket::sendWithTimeOut()";
  m_lastError = ERR_NONE;
  if (m_tls) {
    if (tlsSend(buffer, length) == length) return length;
    return m_lastError = ERR_SEND;
  }
  int64_t start = NowMs();
  int total = 0;
  while (total < length && m_lastError == ERR_NONE) {
    int remaining = m_timeout == 0 ? 0 : Remaining(m_timeout, start);
    if (remaining < 0) {
      DebugTrace(ORV_TRACE_DETAIL, label, "TIMEOUT, [%s(%d)]\n\n", ORV_POS);
      m_lastError = ERR_TIMEOUT;
      break;
    }
    // A zero time-out only polls.
    int r = waitFor(POLLOUT, remaining, nullptr, true);
    if (r <= 0) {
      noteSystemError();
      DebugTrace(ORV_TRACE_DETAIL, label, "select() failed, GetLastError=%d, [%s(%d)]\n\n", m_systemError,
                 ORV_POS);
      m_lastError = r == 0 ? ERR_TIMEOUT : ERR_SEND;
      break;
    }
    ssize_t n = SendRetry(m_socket, buffer + total, static_cast<size_t>(length - total), flags);
    if (n <= 0) {
      noteSystemError();
      DebugTrace(ORV_TRACE_DETAIL, label, "send() failed, GetLastError=%d, [%s(%d)]\n\n", m_systemError,
                 ORV_POS);
      m_lastError = ERR_SEND;
      break;
    }
    total += static_cast<int>(n);
  }
  return m_lastError != ERR_NONE ? m_lastError : total;
}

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
  ssize_t n;
  do
    n = ::sendto(m_socket, buffer, static_cast<size_t>(length), flags | MSG_NOSIGNAL, m_addrInfo->ai_addr,
                 m_addrInfo->ai_addrlen);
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

OrvSocket* OrvSocket::addRef() {
  m_refCount.fetch_add(1, std::memory_order_relaxed);
  return this;
}

int OrvSocket::release() {
  int left = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

OrvSocket* OrvSocket::_clone() {
  OrvSocket* copy = CreateInstance(KIND_PLAIN, nullptr, 0, nullptr, nullptr);
  if (copy != nullptr) {
    copy->setTimeOut(m_timeout);
    copy->setDeadline(m_deadline);
  }
  return copy;
}

bool OrvSocket::PrepareAddressInfo(const char* host, unsigned short port) {
  m_addrInfo.reset();
  char service[8];
  *std::to_chars(service, service + sizeof service - 1, port).ptr = '\0';  // no printf on every send
  AddrInfoList list;
  int r = Resolve(host, service, &list);
  if (r != 0) {
    DebugTrace(ORV_TRACE_DETAIL, "OrvSocket::PrepareAddressInfo()",
               "getaddrinfo() failed, GetLastError=%d, [%s(%d)]\n\n", r, ORV_POS);
    m_lastError = ERR_RESOLVE;  // so a caller's connect or send names the cause
    return false;
  }
  m_addrInfo = std::move(list);
  return true;
}

int OrvSocket::preparedFamily() const { return m_addrInfo ? m_addrInfo->ai_family : AF_INET; }

int OrvSocket::GetIPFamily(const char* host) {
  AddrInfoList list;
  if (Resolve(host, nullptr, &list) != 0 || !list) return AF_INET;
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

int OrvSocket::GetHostByName(const char* host, unsigned char address[4]) {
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
  if (GetAddrInfo(host, nullptr, &hints, &list) != 0 || !list) return ERR_RESOLVE;
  const auto* sin = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
  std::memcpy(address, &sin->sin_addr, 4);
  return address[0] == 0 ? ERR_RESOLVE : 0;
}

int OrvSocket::setblock() {
  int flags = ::fcntl(m_socket, F_GETFL, 0);
  if (flags < 0 || ::fcntl(m_socket, F_SETFL, flags & ~O_NONBLOCK) != 0) return ERR_INVALID_PACKAGE;
  return 0;
}

int OrvSocket::setnonblock() {
  int flags = ::fcntl(m_socket, F_GETFL, 0);
  if (flags < 0 || ::fcntl(m_socket, F_SETFL, flags | O_NONBLOCK) != 0) return ERR_INVALID_PACKAGE;
  return 0;
}

uint32_t OrvSocket::HostToNet32(uint32_t v) { return htonl(v); }
uint16_t OrvSocket::HostToNet16(uint16_t v) { return htons(v); }
uint32_t OrvSocket::NetToHost32(uint32_t v) { return ntohl(v); }
uint16_t OrvSocket::NetToHost16(uint16_t v) { return ntohs(v); }

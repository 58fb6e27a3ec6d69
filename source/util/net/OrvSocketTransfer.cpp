// OrvSocket: sending and receiving on a connected socket, plain or through its TLS
// session, each wait cut by the time-out and the call's deadline.
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>

#include "frame/DebugTrace.hpp"
#include "source/util/net/OrvSecureHandler.hpp"
#include "source/util/net/OrvSocket.hpp"
#include "source/util/net/SocketCalls.hpp"

using socketcalls::NowMs;
using socketcalls::RecvRetry;
using socketcalls::Remaining;
using socketcalls::SendRetry;
using socketcalls::WaitFor;

int OrvSocket::waitFor(short events, int waitMs, short* revents, bool zeroPolls) const {
  if (zeroPolls && waitMs == 0) return m_deadline.Expired() ? 0 : WaitFor(m_socket, events, 0, revents, socketcalls::kZeroIsPoll);
  return WaitFor(m_socket, events, m_deadline.Cap(waitMs), revents);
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
  // A write after the peer's reset fails with EPIPE: a reset as well.
  if (m_systemError == ECONNRESET || m_systemError == EPIPE) {
    DebugTrace(ORV_TRACE_DETAIL, label, "ECONNRESET, errno=%d[%s(%d)]\n\n", m_systemError, ORV_POS);
    m_lastError = ERR_RESET;
  } else if (m_systemError == ETIMEDOUT) {
    DebugTrace(ORV_TRACE_DETAIL, label, "ETIMEDOUT, errno=%d[%s(%d)]\n\n", m_systemError, ORV_POS);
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

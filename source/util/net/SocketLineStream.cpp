/*
 * Turns an OrvSocket's byte counts and error code into LineStream statuses. Reads and writes
 * refuse a missing socket and a spent deadline before the socket is used, hand it the call's
 * deadline, then make one socket call. Failure needs a non-null socket and tells a time-out from
 * other errors.
 */
#include "source/util/net/SocketLineStream.hpp"

#include <climits>

#include "source/util/net/OrvSocket.hpp"

LineStream::Status SocketLineStream::Failure() const {
  return m_socket->internalError() == OrvSocket::ERR_TIMEOUT ? kTimedOut : kFailed;
}

LineStream::Status SocketLineStream::Write(const char* data, size_t length, bool more, const Deadline& deadline) {
  if (m_socket == nullptr || length > INT_MAX) return kFailed;
  if (length == 0) return kOk;
  if (deadline.Expired()) return kTimedOut;
  m_socket->setDeadline(deadline);
  const int n = m_socket->send(data, static_cast<int>(length), true, more ? OrvSocket::SEND_MORE : 0);
  return n == static_cast<int>(length) ? kOk : Failure();
}

LineStream::Status SocketLineStream::Read(char* buffer, size_t capacity, size_t* got, const Deadline& deadline) {
  *got = 0;
  if (m_socket == nullptr || capacity == 0) return kFailed;
  if (deadline.Expired()) return kTimedOut;
  m_socket->setDeadline(deadline);
  const int n = m_socket->recv(buffer, capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity), false, 0);
  if (n > 0) {
    *got = static_cast<size_t>(n);
    return kOk;
  }
  // Zero bytes count as the peer's close only when the socket recorded no error.
  if (n == 0 && m_socket->internalError() == OrvSocket::ERR_NONE) return kClosed;
  return Failure();
}

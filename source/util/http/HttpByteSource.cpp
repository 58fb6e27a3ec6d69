// Byte sources for the response reader.
#include "source/util/http/HttpByteSource.hpp"

#include <cstring>

#include "source/util/net/OrvSocket.hpp"

// Hands the response reader lines and byte runs from a plain socket or a TLS handler. In buffered
// mode readLine takes its bytes from m_buffer, which fill reloads, and readSome empties what is
// left there before it reads the socket directly, so calls to the two can be mixed without losing
// bytes.
SocketByteSource::SocketByteSource(OrvSocket* socket, bool buffered) : m_socket(socket), m_buffered(buffered) {}

bool SocketByteSource::fill() {
  m_begin = 0;
  m_end = 0;
  int n = m_socket->recv(m_buffer, static_cast<int>(sizeof m_buffer), false, 0);
  if (n <= 0) return false;
  m_end = n;
  m_received += n;
  return true;
}

int SocketByteSource::readLine(char* buffer, int capacity) {
  if (!m_buffered) {
    int n = m_socket->recvln(buffer, capacity, 0, 0);
    if (n >= 0) m_received += n + 1;  // at least the line feed came
    return n;
  }
  int count = 0;
  for (;;) {
    // A line the peer's close (or a failure) cuts before its LF is no line: the answer
    // was cut, which is not the same as a malformed one.
    if (m_begin == m_end && !fill()) return m_socket->internalError() != 0 ? m_socket->internalError() : -1;
    char c = m_buffer[m_begin++];
    if (c == '\n') break;
    if (count == capacity) return capacity;  // the byte just read is dropped, as recvln does
    buffer[count++] = c;
  }
  if (count > 0 && buffer[count - 1] == '\r') --count;
  if (count < capacity) buffer[count] = '\0';
  return count;
}

int SocketByteSource::readSome(char* buffer, int length) {
  if (m_buffered && m_begin < m_end) {
    int n = m_end - m_begin < length ? m_end - m_begin : length;
    std::memcpy(buffer, m_buffer + m_begin, static_cast<size_t>(n));
    m_begin += n;
    return n;
  }
  int n = m_socket->recv(buffer, length, false, 0);
  if (n > 0) {
    m_received += n;
    return n;
  }
  return m_socket->internalError() != 0 ? m_socket->internalError() : 0;
}

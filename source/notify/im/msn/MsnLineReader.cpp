/*
 * Turns a byte stream into lines and fixed-length payloads: both reads consume from the front of
 * m_pending and call fill only while it holds too little, so a timeout leaves partial input
 * buffered.
 */
#include "source/notify/im/msn/MsnLineReader.hpp"

#include "source/util/net/OrvSocket.hpp"

namespace msn {

void LineReader::attach(OrvSocket* socket) {
  m_socket = socket;
  m_pending.clear();
}

LineReader::Result LineReader::fill(const Deadline& deadline) {
  if (m_socket == nullptr) return kFailed;
  if (!deadline.IsSet() || deadline.Expired()) return kTimedOut;
  char chunk[4096];
  int n = m_socket->_recv(chunk, sizeof chunk, 0, deadline.Cap(0));
  if (n == OrvSocket::ERR_TIMEOUT) return kTimedOut;
  if (n <= 0) return kFailed;  // closed or reset
  m_pending.append(chunk, static_cast<size_t>(n));
  return kOk;
}

LineReader::Result LineReader::readLine(std::string& line, const Deadline& deadline) {
  size_t searched = 0;
  for (;;) {
    size_t end = m_pending.find('\n', searched);
    if (end != std::string::npos) {
      if (end + 1 > kMaxLine) return kFailed;
      // The end > 0 test keeps a "\n" at the very front from indexing before the buffer.
      size_t length = end > 0 && m_pending[end - 1] == '\r' ? end - 1 : end;
      line.assign(m_pending, 0, length);
      m_pending.erase(0, end + 1);
      return kOk;
    }
    // With no line end in the first 8095 bytes the line is bound to be too long, so more input
    // cannot help.
    if (m_pending.size() >= kMaxLine) return kFailed;
    searched = m_pending.size();
    Result r = fill(deadline);
    if (r != kOk) return r;
  }
}

LineReader::Result LineReader::readExact(size_t length, std::string& out, const Deadline& deadline) {
  while (m_pending.size() < length) {
    Result r = fill(deadline);
    if (r != kOk) return r;
  }
  out.assign(m_pending, 0, length);
  m_pending.erase(0, length);
  return kOk;
}

}  // namespace msn

// An HttpByteSource over bytes in memory, optionally handing them out in pieces of at
// most `piece` bytes, so a parser can be run over every split of its input.
#pragma once

#include <cstring>
#include <string>

#include "source/util/http/HttpByteSource.hpp"

namespace orvtest {

class MemoryByteSource : public HttpByteSource {
 public:
  explicit MemoryByteSource(std::string bytes, size_t piece = 0) : m_bytes(std::move(bytes)), m_piece(piece) {}

  int readLine(char* buffer, int capacity) override {
    if (m_pos >= m_bytes.size()) return -1;
    int count = 0;
    while (m_pos < m_bytes.size()) {
      char c = m_bytes[m_pos++];
      if (c == '\n') break;
      if (count == capacity) return capacity;
      buffer[count++] = c;
    }
    if (count > 0 && buffer[count - 1] == '\r') --count;
    if (count < capacity) buffer[count] = '\0';
    return count;
  }

  int readSome(char* buffer, int length) override {
    size_t left = m_bytes.size() - m_pos;
    if (left == 0) return 0;
    size_t n = static_cast<size_t>(length) < left ? static_cast<size_t>(length) : left;
    if (m_piece > 0 && n > m_piece) n = m_piece;
    std::memcpy(buffer, m_bytes.data() + m_pos, n);
    m_pos += n;
    return static_cast<int>(n);
  }

  size_t consumed() const { return m_pos; }

 private:
  std::string m_bytes;
  size_t m_piece;
  size_t m_pos = 0;
};

}  // namespace orvtest

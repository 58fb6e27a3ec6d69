// Bounds-checked access to NetBIOS (RFC 1002, big-endian) and SMB (little-endian)
// packets: every read or write is checked against [begin, limit), and one that would
// pass the limit fails the whole reader or writer instead of touching memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace netbios {

class CWireReader {
 public:
  CWireReader(const uint8_t* data, size_t length) : m_at(data), m_limit(data + length) {}

  bool Ok() const { return m_ok; }
  size_t Remaining() const { return m_ok ? static_cast<size_t>(m_limit - m_at) : 0; }

  uint8_t U8() {
    const uint8_t* p = Take(1);
    return p ? p[0] : 0;
  }
  uint16_t BE16() {
    const uint8_t* p = Take(2);
    return p ? static_cast<uint16_t>(p[0] << 8 | p[1]) : 0;
  }
  uint32_t BE32() {
    const uint8_t* p = Take(4);
    return p ? static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                   static_cast<uint32_t>(p[2]) << 8 | p[3]
             : 0;
  }
  uint16_t LE16() {
    const uint8_t* p = Take(2);
    return p ? static_cast<uint16_t>(p[1] << 8 | p[0]) : 0;
  }
  // The next count bytes, or null (and the reader failed) when fewer remain.
  const uint8_t* Bytes(size_t count) { return Take(count); }
  void Skip(size_t count) { Take(count); }

 private:
  const uint8_t* Take(size_t count) {
    if (!m_ok || static_cast<size_t>(m_limit - m_at) < count) {
      m_ok = false;
      return nullptr;
    }
    const uint8_t* p = m_at;
    m_at += count;
    return p;
  }

  const uint8_t* m_at;
  const uint8_t* m_limit;
  bool m_ok = true;
};

class CWireWriter {
 public:
  CWireWriter(uint8_t* data, size_t capacity) : m_begin(data), m_at(data), m_limit(data + capacity) {}

  bool Ok() const { return m_ok; }
  size_t Length() const { return static_cast<size_t>(m_at - m_begin); }
  uint8_t* Begin() const { return m_begin; }

  void U8(uint8_t value) { Put(&value, 1); }
  void BE16(uint16_t value) {
    uint8_t b[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    Put(b, 2);
  }
  void LE16(uint16_t value) {
    uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    Put(b, 2);
  }
  void Bytes(const void* data, size_t count) { Put(data, count); }
  void Zeros(size_t count) {
    if (Room(count)) {
      std::memset(m_at, 0, count);
      m_at += count;
    }
  }
  // Writes a big-endian 16-bit value at an offset already written (a length filled in
  // once the rest of the packet is known).
  void PatchBE16(size_t offset, uint16_t value) {
    if (m_ok && offset + 2 <= Length()) {
      m_begin[offset] = static_cast<uint8_t>(value >> 8);
      m_begin[offset + 1] = static_cast<uint8_t>(value);
    }
  }

 private:
  bool Room(size_t count) {
    if (!m_ok || static_cast<size_t>(m_limit - m_at) < count) m_ok = false;
    return m_ok;
  }
  void Put(const void* data, size_t count) {
    if (count == 0 || !Room(count)) return;
    std::memcpy(m_at, data, count);
    m_at += count;
  }

  uint8_t* m_begin;
  uint8_t* m_at;
  uint8_t* m_limit;
  bool m_ok = true;
};

}  // namespace netbios

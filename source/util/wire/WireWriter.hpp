// WireWriter: bounds-checked writing of binary protocol fields into [begin, limit), the
// counterpart of WireReader: big- and little-endian integers, byte runs, fields with
// their length in front (1 byte, 2 bytes big-endian or little-endian), and lengths
// patched in once the rest of a packet is written (a NetBIOS session header, an SMB
// byte count, a FLAP header).
//
// A write that would pass the limit, a field too long for its length prefix, or a patch
// outside what was written fails the writer and writes nothing; the failure sticks, so a
// builder writes a whole packet and asks Ok() once. One writer belongs to one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace wire {

class WireWriter {
 public:
  // Writes into data[0, capacity); a null data with a capacity is a failed writer.
  WireWriter(void* data, size_t capacity)
      : m_begin(static_cast<uint8_t*>(data)),
        m_at(m_begin),
        m_limit(data != nullptr ? m_begin + capacity : nullptr),
        m_ok(data != nullptr || capacity == 0) {}

  bool Ok() const { return m_ok; }
  // Bytes written so far.
  size_t Length() const { return static_cast<size_t>(m_at - m_begin); }
  void Fail() { m_ok = false; }

  void U8(uint8_t value) { Put(&value, 1); }
  void BE16(uint16_t value) { BE(value, 2); }
  void BE32(uint32_t value) { BE(value, 4); }
  void LE16(uint16_t value) { LE(value, 2); }
  void LE32(uint32_t value) { LE(value, 4); }
  // The low count bytes (0 to 4) of value, most significant first; more than 4 fails.
  void BE(uint32_t value, size_t count) {
    uint8_t b[4] = {};
    if (count > 4) return Fail();
    for (size_t i = 0; i < count; ++i) b[i] = static_cast<uint8_t>(value >> (8 * (count - 1 - i)));
    Put(b, count);
  }

  void Bytes(const void* data, size_t count) { Put(data, count); }
  void Zeros(size_t count) {
    if (Room(count) && count != 0) {
      std::memset(m_at, 0, count);
      m_at += count;
    }
  }
  // count, then the bytes, or neither: a count the prefix cannot hold, or a field that
  // does not fit whole, fails the writer.
  void Prefixed8(const void* data, size_t count) {
    if (count > 0xFF || !Room(1 + count)) return Fail();
    U8(static_cast<uint8_t>(count));
    Bytes(data, count);
  }
  void PrefixedBE16(const void* data, size_t count) {
    if (count > 0xFFFF || !Room(2 + count)) return Fail();
    BE16(static_cast<uint16_t>(count));
    Bytes(data, count);
  }
  void PrefixedLE16(const void* data, size_t count) {
    if (count > 0xFFFF || !Room(2 + count)) return Fail();
    LE16(static_cast<uint16_t>(count));
    Bytes(data, count);
  }

  // Overwrites two bytes already written at offset (a length known only at the end).
  void PatchBE16(size_t offset, uint16_t value) {
    uint8_t* p = Patchable(offset, 2);
    if (p == nullptr) return;
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
  }
  void PatchLE16(size_t offset, uint16_t value) {
    uint8_t* p = Patchable(offset, 2);
    if (p == nullptr) return;
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
  }

 private:
  bool Room(size_t count) {
    if (!m_ok || static_cast<size_t>(m_limit - m_at) < count) m_ok = false;
    return m_ok;
  }
  void Put(const void* data, size_t count) {
    if (!Room(count) || count == 0) return;
    std::memcpy(m_at, data, count);
    m_at += count;
  }
  void LE(uint32_t value, size_t count) {
    uint8_t b[4] = {};
    for (size_t i = 0; i < count; ++i) b[i] = static_cast<uint8_t>(value >> (8 * i));
    Put(b, count);
  }
  uint8_t* Patchable(size_t offset, size_t count) {
    if (!m_ok || offset > Length() || Length() - offset < count) {
      m_ok = false;
      return nullptr;
    }
    return m_begin + offset;
  }

  uint8_t* m_begin;
  uint8_t* m_at;
  uint8_t* m_limit;
  bool m_ok;
};

}  // namespace wire

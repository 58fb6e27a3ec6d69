// WireReader: bounds-checked reading of binary protocol fields over [begin, limit):
// big-endian (network order, RFC 1700) and little-endian (SMB, NTLMSSP) integers,
// byte runs, and fields that carry their length in front of them:
//
//   Prefixed8     | len (1)    | len bytes |
//   PrefixedBE16  | len (2 BE) | len bytes |     a TLV: type = BE16(), value = PrefixedBE16()
//   PrefixedLE16  | len (2 LE) | len bytes |
//
// A read that would pass the limit fails the reader instead of touching memory, and the
// failure sticks: every later read fails too and returns 0 (or null, or an empty field),
// so a parser may read a whole header and ask Ok() once. A length field is trusted only
// after it is checked against what is left. One reader belongs to one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wire {

class WireReader {
 public:
  // An empty reader.
  WireReader() = default;
  // Reads data[0, length); a null data with a length is a failed reader.
  WireReader(const void* data, size_t length) {
    if (data == nullptr) {
      m_ok = length == 0;
      return;
    }
    m_at = static_cast<const uint8_t*>(data);
    m_limit = m_at + length;
  }

  bool Ok() const { return m_ok; }
  size_t Remaining() const { return m_ok ? static_cast<size_t>(m_limit - m_at) : 0; }
  bool AtEnd() const { return Remaining() == 0; }
  // The unread bytes (Remaining() of them), or null once the reader failed.
  const uint8_t* Data() const { return m_ok ? m_at : nullptr; }
  // Fails the reader, for a field that was read but holds a value the format forbids.
  void Fail() { m_ok = false; }

  uint8_t U8() {
    const uint8_t* p = Take(1);
    return p ? p[0] : 0;
  }
  uint16_t BE16() { return static_cast<uint16_t>(BE(2)); }
  uint32_t BE32() { return BE(4); }
  uint16_t LE16() { return static_cast<uint16_t>(LE(2)); }
  uint32_t LE32() { return LE(4); }
  // An unsigned big-endian number of count bytes (0 to 4); more than 4 fails the reader.
  uint32_t BE(size_t count) {
    const uint8_t* p = count <= 4 ? Take(count) : Refuse();
    uint32_t value = 0;
    for (size_t i = 0; p != nullptr && i < count; ++i) value = value << 8 | p[i];
    return value;
  }

  // The next count bytes, or null (and the reader failed) when fewer remain.
  const uint8_t* Bytes(size_t count) { return Take(count); }
  // The next count bytes as text; empty when fewer remain.
  std::string String(size_t count) {
    const uint8_t* p = Take(count);
    return p ? std::string(reinterpret_cast<const char*>(p), count) : std::string();
  }
  void Skip(size_t count) { Take(count); }

  // The next count bytes as a reader of their own; a failed reader when fewer remain.
  WireReader Sub(size_t count) {
    const uint8_t* p = Take(count);
    return p ? WireReader(p, count) : Failed();
  }
  // A field after its length: a length that points past the end fails this reader and
  // returns a failed field.
  WireReader Prefixed8() { return PrefixedBy(U8()); }
  WireReader PrefixedBE16() { return PrefixedBy(BE16()); }
  WireReader PrefixedLE16() { return PrefixedBy(LE16()); }

 private:
  static WireReader Failed() {
    WireReader r;
    r.m_ok = false;
    return r;
  }
  WireReader PrefixedBy(size_t length) { return m_ok ? Sub(length) : Failed(); }

  const uint8_t* Refuse() {
    m_ok = false;
    return nullptr;
  }
  const uint8_t* Take(size_t count) {
    if (!m_ok || static_cast<size_t>(m_limit - m_at) < count) return Refuse();
    const uint8_t* p = m_at;
    m_at += count;
    return p;
  }
  uint32_t LE(size_t count) {
    const uint8_t* p = Take(count);
    uint32_t value = 0;
    for (size_t i = count; p != nullptr && i-- > 0;) value = value << 8 | p[i];
    return value;
  }

  // An empty reader still hands out a valid pointer for a zero-length read, so null
  // means failure and nothing else.
  static constexpr uint8_t kNothing[1] = {0};
  const uint8_t* m_at = kNothing;
  const uint8_t* m_limit = kNothing;
  bool m_ok = true;
};

}  // namespace wire

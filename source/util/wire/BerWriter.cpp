// BER encoding for SNMP messages (X.690 section 8; RFC 1157, RFC 3416).
#include "source/util/wire/BerWriter.hpp"

namespace ber {

// The value is judged as signed, so the right shift copies the sign bit down and a negative value
// can shrink too: 0xFFFFFFFF takes 1 byte.
size_t IntegerContentSize(uint32_t value) {
  int32_t v = static_cast<int32_t>(value);
  size_t n = 4;
  // Drop a leading byte while the next one carries the same sign.
  while (n > 1) {
    // For 200 the shifts by 23 and 15 give 0 and drop two bytes; the shift by 7 gives 1, so 2
    // bytes remain.
    int32_t top = v >> ((n - 1) * 8 - 1);  // the top byte and the sign bit of the next
    if (top != 0 && top != -1) break;
    --n;
  }
  return n;
}

// Must agree with Writer::Length, since buffers are sized from this count before writing.
size_t LengthSize(size_t length) {
  if (length < 128) return 1;
  return 1 + IntegerContentSize(static_cast<uint32_t>(length));
}

bool EncodeOid(const uint32_t* arcs, size_t count, Oid* out) {
  if (count < 2 || count > 128 || arcs[0] > 2 || (arcs[0] < 2 && arcs[1] >= 40)) return false;
  // Keeps the sum of the first two arcs, at most 80 + arcs[1], within 32 bits.
  if (arcs[1] > 0xFFFFFFFFu - 80) return false;
  out->clear();
  // Collects 7-bit groups lowest first, then emits them highest first with the top bit set on all
  // but the last: 311 becomes 82 37. Five groups hold 32 bits.
  auto putArc = [out](uint32_t arc) {
    uint8_t tmp[5];
    int n = 0;
    do {
      tmp[n++] = static_cast<uint8_t>(arc & 0x7F);
      arc >>= 7;
    } while (arc != 0);
    while (n > 1) out->push_back(static_cast<uint8_t>(tmp[--n] | 0x80));
    out->push_back(tmp[0]);
  };
  putArc(arcs[0] * 40 + arcs[1]);
  for (size_t i = 2; i < count; ++i) putArc(arcs[i]);
  return true;
}

bool ParseOid(const char* text, Oid* out) {
  if (text == nullptr) return false;
  const char* p = text;
  if (*p == '.') ++p;
  uint32_t arcs[128];
  size_t count = 0;
  for (;;) {
    // Refuses an empty group, such as after a trailing dot, and a 129th arc before it is stored.
    if (*p < '0' || *p > '9' || count == 128) return false;
    uint64_t v = 0;
    while (*p >= '0' && *p <= '9') {
      v = v * 10 + static_cast<uint64_t>(*p++ - '0');
      // Testing after each digit keeps v far from overflowing 64 bits however long the group is.
      if (v > 0xFFFFFFFFu) return false;
    }
    arcs[count++] = static_cast<uint32_t>(v);
    if (*p == '\0') break;
    if (*p++ != '.') return false;
  }
  return EncodeOid(arcs, count, out);
}

void Writer::Length(size_t length) {
  if (length < 128) {
    m_out.U8(static_cast<uint8_t>(length));
    return;
  }
  size_t n = IntegerContentSize(static_cast<uint32_t>(length));
  m_out.U8(static_cast<uint8_t>(0x80 | n));
  m_out.BE(static_cast<uint32_t>(length), n);
}

void Writer::Header(uint8_t tag, size_t contentLength) {
  m_out.U8(tag);
  Length(contentLength);
}

void Writer::Integer(uint8_t tag, uint32_t value) {
  size_t n = IntegerContentSize(value);
  Header(tag, n);
  m_out.BE(value, n);
}

void Writer::Unsigned(uint8_t tag, uint32_t value) {
  size_t n = UnsignedContentSize(value);
  Header(tag, n);
  if (n == 5) m_out.U8(0);
  m_out.BE(value, n == 5 ? 4 : n);
}

void Writer::Bytes(uint8_t tag, const void* data, size_t length) {
  Header(tag, length);
  m_out.Bytes(data, length);
}

}  // namespace ber

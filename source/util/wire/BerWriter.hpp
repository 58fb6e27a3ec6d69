// BER encoding for SNMP messages (X.690 as RFC 1157 and RFC 3416 use it), written front
// to back into a buffer whose size was computed first with the same rules.
//
// Choices that receivers see:
//   - INTEGER-like values (INTEGER, TimeTicks, ...) take the fewest bytes (1 to 4) of
//     their 32-bit two's-complement form: 200 is 00 C8, 0x80000000 is 80 00 00 00.
//   - Unsigned values (Counter32, Gauge32, TimeTicks of a binding, RFC 2578 section 7.1)
//     are positive INTEGERs: 0x80000000 is 00 80 00 00 00 (Unsigned).
//   - A length below 128 is one byte; a larger one is 0x80+n and n big-endian bytes, with
//     n the byte count the length would take as a signed integer: 200 is 82 00 C8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "source/util/wire/WireWriter.hpp"

namespace ber {

enum Tag : uint8_t {
  kInteger = 0x02,
  kOctetString = 0x04,
  kNull = 0x05,
  kObjectId = 0x06,
  kSequence = 0x30,
  kIpAddress = 0x40,
  kCounter32 = 0x41,
  kGauge32 = 0x42,
  kTimeTicks = 0x43,
  kGetRequest = 0xA0,  // SNMP PDU types (RFC 1157, RFC 3416)
  kResponse = 0xA2,
  kTrapV1 = 0xA4,
  kInformRequest = 0xA6,
  kTrapV2 = 0xA7,
  kReport = 0xA8,
};

// Byte count of a 32-bit value in the fewest two's-complement bytes (1 to 4).
size_t IntegerContentSize(uint32_t value);
// Byte count of a length field.
size_t LengthSize(size_t length);
// Byte count of a whole tag-length-value with contentLength bytes of content.
inline size_t TlvSize(size_t contentLength) { return 1 + LengthSize(contentLength) + contentLength; }
inline size_t IntegerSize(uint32_t value) { return TlvSize(IntegerContentSize(value)); }
// The same for a value read as unsigned (1 to 5 bytes: a set top bit takes a 00 first).
inline size_t UnsignedContentSize(uint32_t value) {
  return (value & 0x80000000u) != 0 ? 5 : IntegerContentSize(value);
}
inline size_t UnsignedSize(uint32_t value) { return TlvSize(UnsignedContentSize(value)); }

// An object identifier as its content bytes (RFC 2578 limits: 2 to 128 arcs, each
// below 2^32, the first 0 to 2 and the second below 40 unless the first is 2).
using Oid = std::vector<uint8_t>;
// Encodes arcs; false when they do not form a valid identifier.
bool EncodeOid(const uint32_t* arcs, size_t count, Oid* out);
// Parses dotted text ("1.3.6.1" or ".1.3.6.1"); false for anything else.
bool ParseOid(const char* text, Oid* out);

// The BER forms over a WireWriter, whose bound and sticky failure it shares.
class Writer {
 public:
  Writer(uint8_t* begin, size_t capacity) : m_out(begin, capacity) {}

  // A tag and the length of the content that follows (a constructed value's members).
  void Header(uint8_t tag, size_t contentLength);
  void Integer(uint8_t tag, uint32_t value);
  void Unsigned(uint8_t tag, uint32_t value);
  void Bytes(uint8_t tag, const void* data, size_t length);
  void ObjectId(const Oid& oid) { Bytes(kObjectId, oid.data(), oid.size()); }

  // False once a write would have passed the end (nothing past it is written).
  bool Ok() const { return m_out.Ok(); }
  size_t Size() const { return m_out.Length(); }

 private:
  void Length(size_t length);

  wire::WireWriter m_out;
};

}  // namespace ber

// BER decoding for SNMP messages (X.690 section 8 as RFC 1157, RFC 3412 and RFC 3416 use
// it): the content of one value, read as the tag-length-value elements inside it, over
// a WireReader, so a length field is trusted only after it is checked against what is
// left and a failure sticks. Header-only: the library and the front end's demo receiver
// both read with it. One reader belongs to one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "source/util/wire/BerWriter.hpp"
#include "source/util/wire/WireReader.hpp"

namespace ber {

class Reader {
 public:
  Reader() = default;
  explicit Reader(wire::WireReader content) : m_in(content) {}
  Reader(const void* data, size_t length) : m_in(data, length) {}

  // Reads one tag and length (short form, or long form of 1 to 4 bytes); the content
  // becomes *inner and is skipped here.
  bool Next(uint8_t* tag, Reader* inner) {
    *tag = m_in.U8();
    size_t length = m_in.U8();
    if (length & 0x80) {
      size_t n = length & 0x7F;
      if (n == 0 || n > 4) return false;
      length = m_in.BE(n);
    }
    *inner = Reader(m_in.Sub(length));
    return m_in.Ok();
  }
  bool Expect(uint8_t wanted, Reader* inner) {
    uint8_t tag;
    return Next(&tag, inner) && tag == wanted;
  }
  bool AtEnd() const { return m_in.AtEnd(); }
  bool Ok() const { return m_in.Ok(); }
  size_t Size() const { return m_in.Remaining(); }
  const uint8_t* Data() const { return m_in.Data(); }
  wire::WireReader Content() const { return m_in; }

  std::string Text() const { return Content().String(Size()); }
  // An INTEGER-like value of 1 to 5 content bytes (5 for an unsigned 32-bit value).
  bool Integer(long* value) const {
    if (Size() == 0 || Size() > 5) return false;
    wire::WireReader in = Content();
    long v = (in.Data()[0] & 0x80) ? -1 : 0;
    while (!in.AtEnd()) v = static_cast<long>(static_cast<unsigned long>(v) << 8 | in.U8());
    *value = v;
    return true;
  }
  // The next element, which must have the tag wanted, as an integer.
  bool ExpectInteger(uint8_t wanted, long* value) {
    Reader inner;
    return Expect(wanted, &inner) && inner.Integer(value);
  }
  bool ExpectText(uint8_t wanted, std::string* text) {
    Reader inner;
    if (!Expect(wanted, &inner)) return false;
    *text = inner.Text();
    return true;
  }
  // Dotted text of an OBJECT IDENTIFIER's content, without a leading dot.
  std::string Oid() const {
    std::string text;
    unsigned long arc = 0;
    bool first = true;
    for (wire::WireReader in = Content(); !in.AtEnd();) {
      uint8_t b = in.U8();
      arc = arc << 7 | (b & 0x7F);
      if (b & 0x80) continue;
      if (first) {
        unsigned long top = arc < 80 ? arc / 40 : 2;
        text += std::to_string(top) + "." + std::to_string(arc - top * 40);
        first = false;
      } else {
        text += "." + std::to_string(arc);
      }
      arc = 0;
    }
    return text;
  }

 private:
  wire::WireReader m_in;
};

}  // namespace ber

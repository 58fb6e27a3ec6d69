// A small BER reader over [p, limit) for the demo's trap receiver (X.690, RFC 1157,
// RFC 3416). A length field is trusted only after it is checked against what is left.
#include "TrapDecoder.hpp"

#include <cstdio>

#include "source/util/wire/BerWriter.hpp"
#include "source/util/wire/WireReader.hpp"

namespace cli {

namespace {

// The content of one BER value, read as the tag-length-value elements inside it.
class Reader {
 public:
  Reader() = default;
  explicit Reader(wire::WireReader content) : m_in(content) {}

  // Reads one tag and length; the content becomes *inner and is skipped here.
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
  size_t Size() const { return m_in.Remaining(); }
  wire::WireReader Content() const { return m_in; }

  std::string Text() const { return Content().String(Size()); }
  bool Integer(long* value) const {
    if (Size() == 0 || Size() > 5) return false;
    wire::WireReader in = Content();
    long v = (in.Data()[0] & 0x80) ? -1 : 0;
    while (!in.AtEnd()) v = static_cast<long>(static_cast<unsigned long>(v) << 8 | in.U8());
    *value = v;
    return true;
  }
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

// Renders one value by its BER tag. A value that does not read as a number shows "?", and an
// unlisted tag shows only its number, such as "tag 0x46", so neither stops the decoding.
std::string ShowValue(uint8_t tag, const Reader& value) {
  long n = 0;
  switch (tag) {
    case ber::kOctetString:
      return "STRING \"" + value.Text() + "\"";
    case ber::kObjectId:
      return "OID " + value.Oid();
    case ber::kInteger:
      return value.Integer(&n) ? "INTEGER " + std::to_string(n) : "INTEGER ?";
    // TimeTicks is an unsigned 32-bit type, but the reader delivers a signed long. The mask keeps
    // the low 32 bits, so -1 would show as 4294967295.
    case ber::kTimeTicks:
      return value.Integer(&n) ? "Timeticks " + std::to_string(static_cast<unsigned long>(n) & 0xFFFFFFFFul)
                               : "Timeticks ?";
    default: {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", tag);
      return std::string("tag ") + hex;
    }
  }
}

// The list is taken by value, so the caller's read position stays put. An empty list succeeds. The
// first malformed binding ends the loop with false, and the bindings before it remain in out.
bool ReadBindings(Reader list, DecodedTrap* out) {
  while (!list.AtEnd()) {
    Reader binding, name, value;
    uint8_t tag;
    if (!list.Expect(ber::kSequence, &binding) || !binding.Expect(ber::kObjectId, &name) ||
        !binding.Next(&tag, &value))
      return false;
    out->bindings.push_back(name.Oid() + " = " + ShowValue(tag, value));
  }
  return true;
}

}  // namespace

bool DecodeTrap(const uint8_t* data, size_t length, DecodedTrap* out) {
  Reader all(wire::WireReader(data, length)), message, version, community, pdu;
  uint8_t tag;
  if (!all.Expect(ber::kSequence, &message) || !message.Expect(ber::kInteger, &version) ||
      !version.Integer(&out->version) || !message.Expect(ber::kOctetString, &community) ||
      !message.Next(&tag, &pdu))
    return false;
  out->community = community.Text();
  if (tag == ber::kTrapV1) {
    Reader enterprise, agent, generic, specific, stamp, list;
    long ticks = 0;
    if (!pdu.Expect(ber::kObjectId, &enterprise) || !pdu.Expect(ber::kIpAddress, &agent) ||
        agent.Size() != 4 || !pdu.Expect(ber::kInteger, &generic) || !generic.Integer(&out->genericTrap) ||
        !pdu.Expect(ber::kInteger, &specific) || !specific.Integer(&out->specificTrap) ||
        !pdu.Expect(ber::kTimeTicks, &stamp) || !stamp.Integer(&ticks) || !pdu.Expect(ber::kSequence, &list))
      return false;
    out->enterprise = enterprise.Oid();
    out->agent.clear();
    for (wire::WireReader a = agent.Content(); !a.AtEnd();)
      out->agent += (out->agent.empty() ? "" : ".") + std::to_string(a.U8());
    out->timeStamp = static_cast<unsigned long>(ticks) & 0xFFFFFFFFul;
    return ReadBindings(list, out);
  }
  if (tag == ber::kTrapV2) {
    Reader requestId, errorStatus, errorIndex, list;
    return pdu.Expect(ber::kInteger, &requestId) && pdu.Expect(ber::kInteger, &errorStatus) &&
           pdu.Expect(ber::kInteger, &errorIndex) && pdu.Expect(ber::kSequence, &list) &&
           ReadBindings(list, out);
  }
  return false;
}

}  // namespace cli

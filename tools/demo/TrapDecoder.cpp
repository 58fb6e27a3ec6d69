// The demo's trap receiver decodes v1 and v2c traps (X.690, RFC 1157, RFC 3416) with the
// library's BER reader, every read checked against the datagram's end.
#include "TrapDecoder.hpp"

#include <cstdio>

#include "source/util/wire/BerReader.hpp"

namespace demo {

namespace {

using Reader = ber::Reader;

// Formatting never fails the decode: an integer that cannot be read shows as "?", and a type
// without a case shows only its tag.
std::string ShowValue(uint8_t tag, const Reader& value) {
  long n = 0;
  switch (tag) {
    case ber::kOctetString:
      return "STRING \"" + value.Text() + "\"";
    case ber::kObjectId:
      return "OID " + value.Oid();
    case ber::kInteger:
      return value.Integer(&n) ? "INTEGER " + std::to_string(n) : "INTEGER ?";
    case ber::kTimeTicks:
      // The mask keeps the low 32 bits of the signed long, so -1 prints as 4294967295.
      return value.Integer(&n) ? "Timeticks " + std::to_string(static_cast<unsigned long>(n) & 0xFFFFFFFFul)
                               : "Timeticks ?";
    default: {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", tag);
      return std::string("tag ") + hex;
    }
  }
}

// Takes the reader by value, so the caller's position does not move. Bindings read before a
// malformed one stay in out.
bool ReadBindings(Reader list, DecodedTrap* out) {
  while (!list.AtEnd()) {
    Reader binding, name, value;
    uint8_t tag;
    // Short-circuit evaluation matters: each read starts where the previous one stopped, and the
    // value may carry whatever tag Next finds.
    if (!list.Expect(ber::kSequence, &binding) || !binding.Expect(ber::kObjectId, &name) ||
        !binding.Next(&tag, &value))
      return false;
    out->bindings.push_back(name.Oid() + " = " + ShowValue(tag, value));
  }
  return true;
}

// RFC 3412 msgGlobalData and RFC 3414 UsmSecurityParameters, then msgData: an encrypted
// one ends the decoding, a plaintext ScopedPDU hands its PDU on.
bool ReadV3(Reader* message, DecodedTrap* out, uint8_t* tag, Reader* pdu) {
  Reader global, flags, security, usm, auth, priv, scoped, context, name;
  long msgId = 0, maxSize = 0, model = 0;
  // The security parameters are BER inside an octet string, so they are opened twice: first the
  // string, then the SEQUENCE within it. Requiring exactly one flags octet is what makes Data()[0]
  // below valid.
  if (!message->Expect(ber::kSequence, &global) || !global.ExpectInteger(ber::kInteger, &msgId) ||
      !global.ExpectInteger(ber::kInteger, &maxSize) || !global.Expect(ber::kOctetString, &flags) ||
      flags.Size() != 1 || !global.ExpectInteger(ber::kInteger, &model) ||
      !message->Expect(ber::kOctetString, &security) || !security.Expect(ber::kSequence, &usm))
    return false;
  std::string engine;
  if (!usm.ExpectText(ber::kOctetString, &engine) || !usm.ExpectInteger(ber::kInteger, &out->boots) ||
      !usm.ExpectInteger(ber::kInteger, &out->engineTime) || !usm.ExpectText(ber::kOctetString, &out->user) ||
      !usm.Expect(ber::kOctetString, &auth) || !usm.Expect(ber::kOctetString, &priv))
    return false;
  // Two hex digits per octet; the unsigned char keeps 0x80 from being sign-extended, so it gives
  // "80".
  for (unsigned char c : engine) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", c);
    out->engineId += hex;
  }
  // Both values come from the flags octet alone: 0x01 sets only authenticated, 0x03 sets both.
  out->authenticated = (flags.Data()[0] & 0x01) != 0;
  out->encrypted = (flags.Data()[0] & 0x02) != 0;
  // On this path tag and pdu stay unset, so the caller must test encrypted before using them.
  if (out->encrypted) return message->Expect(ber::kOctetString, &scoped);
  return message->Expect(ber::kSequence, &scoped) && scoped.Expect(ber::kOctetString, &context) &&
         scoped.Expect(ber::kOctetString, &name) && scoped.Next(tag, pdu);
}

}  // namespace

// Returns false at the first element that does not fit, leaving the fields filled so far. Pass a
// fresh DecodedTrap, since bindings and engineId are appended to, not cleared.
bool DecodeTrap(const uint8_t* data, size_t length, DecodedTrap* out) {
  Reader all(wire::WireReader(data, length)), message, version, community, pdu;
  uint8_t tag = 0;
  if (!all.Expect(ber::kSequence, &message) || !message.Expect(ber::kInteger, &version) ||
      !version.Integer(&out->version))
    return false;
  // The number on the wire is 0 for v1, 1 for v2c and 3 for v3; other values take the community
  // branch as well.
  if (out->version == 3) {
    if (!ReadV3(&message, out, &tag, &pdu)) return false;
    // An encrypted message counts as decoded, with user and engine data but no PDU type or
    // bindings.
    if (out->encrypted) return true;
  } else if (!message.Expect(ber::kOctetString, &community) || !message.Next(&tag, &pdu)) {
    return false;
  }
  out->community = community.Text();
  out->pduType = tag;
  // The PDU's tag, not the version, selects the layout from here on.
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
  // Both PDUs share one layout. The two error fields are read only to step past them to the
  // bindings.
  if (tag == ber::kTrapV2 || tag == ber::kInformRequest) {
    Reader errorStatus, errorIndex, list;
    return pdu.ExpectInteger(ber::kInteger, &out->requestId) && pdu.Expect(ber::kInteger, &errorStatus) &&
           pdu.Expect(ber::kInteger, &errorIndex) && pdu.Expect(ber::kSequence, &list) &&
           ReadBindings(list, out);
  }
  // Other PDU types are refused, although pduType and community are already set.
  return false;
}

}  // namespace demo

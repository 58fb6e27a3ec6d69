// SNMPv1 Trap-PDU messages whose bindings carry any RFC 2578 value.
#include "source/notify/snmp/SnmpV1Message.hpp"

#include "source/notify/snmp/SnmpValue.hpp"

namespace snmp {

namespace {

// The content of one binding's SEQUENCE: the name's whole TLV plus the value's.
size_t BindingContent(const VarBind& b) { return ber::TlvSize(b.name.content.size()) + ValueSize(b.value); }

}  // namespace

// BER puts each length before its content, so sizes are added up from the innermost list outwards,
// and the bytes are then written from the outside in. The fields must be written in the order and
// form in which they were counted.
std::string EncodeV1Trap(const V1Trap& t) {
  size_t list = 0;
  for (const VarBind& b : t.bindings) list += ber::TlvSize(BindingContent(b));
  size_t pdu = ber::TlvSize(t.enterprise.size()) + ber::TlvSize(4) +
               ber::IntegerSize(static_cast<uint32_t>(t.genericTrap)) +
               ber::IntegerSize(static_cast<uint32_t>(t.specificTrap)) + ber::UnsignedSize(t.timeStamp) +
               ber::TlvSize(list);
  size_t message = ber::IntegerSize(0) + ber::TlvSize(t.community.size()) + ber::TlvSize(pdu);
  std::string out(ber::TlvSize(message), '\0');
  ber::Writer w(reinterpret_cast<uint8_t*>(&out[0]), out.size());
  w.Header(ber::kSequence, message);
  w.Integer(ber::kInteger, 0);  // version-1
  w.Bytes(ber::kOctetString, t.community.data(), t.community.size());
  w.Header(ber::kTrapV1, pdu);
  w.ObjectId(t.enterprise);
  w.Bytes(ber::kIpAddress, t.agentAddress, 4);
  w.Integer(ber::kInteger, static_cast<uint32_t>(t.genericTrap));
  w.Integer(ber::kInteger, static_cast<uint32_t>(t.specificTrap));
  w.Unsigned(ber::kTimeTicks, t.timeStamp);
  w.Header(ber::kSequence, list);
  for (const VarBind& b : t.bindings) {
    w.Header(ber::kSequence, BindingContent(b));
    w.ObjectId(b.name.content);
    WriteValue(&w, b.value);
  }
  // A size that differs from the computed one means the lengths in the headers are wrong, so the
  // message is dropped and the caller gets an empty string.
  if (!w.Ok() || w.Size() != out.size()) out.clear();
  return out;
}

}  // namespace snmp

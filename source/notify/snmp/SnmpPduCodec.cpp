/*
 * Turns notifications into BER bytes and received bytes back into fields. A BER length stands
 * before its content, so each encoder first adds up the sizes from the innermost binding outwards,
 * then writes front to back into a buffer with those lengths. The size helpers and the writing
 * functions must therefore list the same elements with the same casts; a field added to one
 * belongs in the other. NotificationBindings prepares the list that the encoders take, and the
 * decoders walk the same layout with nested readers. The only state shared between calls is the
 * atomic counter behind NextRequestId.
 */
#include "source/notify/snmp/SnmpPduCodec.hpp"

#include <openssl/rand.h>

#include <atomic>
#include <cstring>

#include "source/notify/snmp/SNMPLimits.hpp"
#include "source/notify/snmp/SNMPTextLines.hpp"
#include "source/notify/snmp/SNMPTrapOid.hpp"
#include "source/notify/snmp/SnmpValue.hpp"

namespace snmp {

namespace {

const char kSysUpTime[] = "1.3.6.1.2.1.1.3.0";
const char kSnmpTrapOid[] = "1.3.6.1.6.3.1.1.4.1.0";

// Name and value without the SEQUENCE header around them: this is the length written in that
// header. VarBindSize adds the header itself.
size_t BindingContent(const VarBind& b) { return ber::TlvSize(b.name.content.size()) + ValueSize(b.value); }

// Length of the variable-bindings SEQUENCE without its own header. An empty list gives 0, and the
// callers still count and write a header for it.
size_t ListContent(const std::vector<VarBind>& bindings) {
  size_t n = 0;
  for (const VarBind& b : bindings) n += ber::TlvSize(BindingContent(b));
  return n;
}

// The terms follow the order of the writes in WriteTrapV1Message; TlvSize(4) is the agent address.
// The parameter list is the result of ListContent, passed in so that the bindings are not added up
// again.
size_t TrapV1Content(const TrapV1Fields& f, size_t list) {
  return ber::TlvSize(f.enterprise.size()) + ber::TlvSize(4) + ber::IntegerSize(f.genericTrap) +
         ber::IntegerSize(f.specificTrap) + ber::UnsignedSize(f.timeStamp) + ber::TlvSize(list);
}

// WritePdu makes the same casts to uint32_t, so the size counted here and the bytes written there
// come from the same numbers.
size_t PduContent(const PduFields& f, size_t list) {
  return ber::IntegerSize(static_cast<uint32_t>(f.requestId)) +
         ber::IntegerSize(static_cast<uint32_t>(f.errorStatus)) +
         ber::IntegerSize(static_cast<uint32_t>(f.errorIndex)) + ber::TlvSize(list);
}

}  // namespace

size_t PduSize(const PduFields& fields, const std::vector<VarBind>& bindings) {
  return ber::TlvSize(PduContent(fields, ListContent(bindings)));
}

size_t VarBindSize(const VarBind& binding) { return ber::TlvSize(BindingContent(binding)); }

namespace {

// The parameter list must be ListContent of these same bindings: the header goes out before the
// content and is not corrected afterwards.
void WriteBindings(ber::Writer* w, size_t list, const std::vector<VarBind>& bindings) {
  w->Header(ber::kSequence, list);
  for (const VarBind& b : bindings) {
    w->Header(ber::kSequence, BindingContent(b));
    w->ObjectId(b.name.content);
    WriteValue(w, b.value);
  }
}

}  // namespace

void WritePdu(ber::Writer* w, const PduFields& f, const std::vector<VarBind>& bindings) {
  size_t list = ListContent(bindings);
  // The PDU type is itself the tag (IMPLICIT), so there is no separate SEQUENCE header inside it.
  w->Header(f.type, PduContent(f, list));
  w->Integer(ber::kInteger, static_cast<uint32_t>(f.requestId));
  w->Integer(ber::kInteger, static_cast<uint32_t>(f.errorStatus));
  w->Integer(ber::kInteger, static_cast<uint32_t>(f.errorIndex));
  WriteBindings(w, list, bindings);
}

// Given the same arguments, this is the length WriteTrapV1Message produces, which itself reports
// only success. For the community "public" the version takes 3 bytes and the community 2 + 6 = 8,
// before the Trap-PDU.
size_t TrapV1MessageSize(size_t communityLength, const TrapV1Fields& fields, const std::vector<VarBind>& bindings) {
  const size_t pdu = TrapV1Content(fields, ListContent(bindings));
  return ber::TlvSize(ber::IntegerSize(0) + ber::TlvSize(communityLength) + ber::TlvSize(pdu));
}

bool WriteTrapV1Message(uint8_t* out, size_t capacity, const char* community, size_t communityLength,
                        const TrapV1Fields& fields, const std::vector<VarBind>& bindings) {
  const size_t list = ListContent(bindings);
  const size_t pdu = TrapV1Content(fields, list);
  ber::Writer w(out, capacity);
  w.Header(ber::kSequence, ber::IntegerSize(0) + ber::TlvSize(communityLength) + ber::TlvSize(pdu));
  w.Integer(ber::kInteger, 0);  // version-1
  w.Bytes(ber::kOctetString, community, communityLength);
  w.Header(ber::kTrapV1, pdu);
  w.ObjectId(fields.enterprise);
  w.Bytes(ber::kIpAddress, fields.agentAddress, 4);
  w.Integer(ber::kInteger, fields.genericTrap);
  w.Integer(ber::kInteger, fields.specificTrap);
  w.Unsigned(ber::kTimeTicks, fields.timeStamp);  // a positive INTEGER (RFC 2578 7.1.8)
  WriteBindings(&w, list, bindings);
  return w.Ok();
}

std::string EncodePdu(const PduFields& fields, const std::vector<VarBind>& bindings) {
  std::string out(PduSize(fields, bindings), '\0');
  ber::Writer w(reinterpret_cast<uint8_t*>(&out[0]), out.size());
  WritePdu(&w, fields, bindings);
  // A size other than the one computed means that the size pass and the write pass disagree, so
  // the lengths inside would be wrong. The empty string is the failure signal; SendTrapV3 tests
  // for it.
  if (!w.Ok() || w.Size() != out.size()) out.clear();
  return out;
}

// Takes one element from in and accepts any tag as the type, so the caller must check fields.type.
// If the header does not parse, out is untouched; if a later binding fails, out already holds the
// fields and the bindings before it.
bool DecodePdu(ber::Reader* in, ReceivedPdu* out) {
  uint8_t tag;
  ber::Reader pdu, list;
  long requestId = 0, errorStatus = 0, errorIndex = 0;
  // The order is that of the wire. A v1 Trap-PDU fails here, since it begins with an OBJECT
  // IDENTIFIER instead of the request id.
  if (!in->Next(&tag, &pdu) || !pdu.ExpectInteger(ber::kInteger, &requestId) ||
      !pdu.ExpectInteger(ber::kInteger, &errorStatus) || !pdu.ExpectInteger(ber::kInteger, &errorIndex) ||
      !pdu.Expect(ber::kSequence, &list))
    return false;
  out->fields.type = tag;
  out->fields.requestId = static_cast<int32_t>(requestId);
  out->fields.errorStatus = static_cast<int32_t>(errorStatus);
  out->fields.errorIndex = static_cast<int32_t>(errorIndex);
  out->bindings.clear();
  while (!list.AtEnd()) {
    ber::Reader binding, name, value;
    uint8_t valueTag;
    if (!list.Expect(ber::kSequence, &binding) || !binding.Expect(ber::kObjectId, &name) ||
        !binding.Next(&valueTag, &value))
      return false;
    long number = 0;
    // Other value types keep their name and get the number 0, so a string does not make the PDU
    // fail, but 0 alone does not prove that a number was received. A Counter32 of 7 gives 7.
    if (valueTag != ber::kInteger && valueTag != ber::kCounter32 && valueTag != ber::kGauge32 &&
        valueTag != ber::kTimeTicks)
      number = 0;
    else if (!value.Integer(&number))
      return false;
    out->bindings.emplace_back(name.Oid(), number);
  }
  return true;
}

std::string EncodeV2cMessage(const std::string& community, const PduFields& fields,
                             const std::vector<VarBind>& bindings) {
  // With the community "public" and a PDU of 100 bytes this is 3 + 8 + 100 = 111; the outer header
  // comes on top in the next line.
  size_t message = ber::IntegerSize(1) + ber::TlvSize(community.size()) + PduSize(fields, bindings);
  std::string out(ber::TlvSize(message), '\0');
  ber::Writer w(reinterpret_cast<uint8_t*>(&out[0]), out.size());
  w.Header(ber::kSequence, message);
  w.Integer(ber::kInteger, 1);  // version-2c
  w.Bytes(ber::kOctetString, community.data(), community.size());
  WritePdu(&w, fields, bindings);
  if (!w.Ok() || w.Size() != out.size()) out.clear();
  return out;
}

// The version is handed back without being compared, so the caller must tell v1 (0) from v2c (1).
// After false the outputs may be partly filled.
bool DecodeCommunityMessage(const uint8_t* data, size_t length, long* version, std::string* community,
                            ReceivedPdu* pdu) {
  ber::Reader all(data, length), message;
  return all.Expect(ber::kSequence, &message) && message.ExpectInteger(ber::kInteger, version) &&
         message.ExpectText(ber::kOctetString, community) && DecodePdu(&message, pdu);
}

int32_t NextRequestId() {
  // The initializer runs once, even when threads arrive together. The random start keeps a
  // restarted process from repeating its earlier ids; without random bytes the count starts at a
  // fixed number.
  static std::atomic<uint32_t> next{[] {
    uint32_t start = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&start), sizeof start) != 1) start = 5931;
    return start;
  }()};
  // The counter wraps at 32 bits and the mask drops the top bit, so 0x80000005 becomes 5 and the
  // result is never negative; 0 becomes 1. Relaxed order is enough because no other data depends
  // on the counter.
  uint32_t id = next.fetch_add(1, std::memory_order_relaxed) & 0x7FFFFFFF;
  return static_cast<int32_t>(id == 0 ? 1 : id);
}

VarBind UpTimeBinding(uint32_t upTime) {
  VarBind b;
  ber::ParseOid(kSysUpTime, &b.name.content);
  b.value.syntax = ber::kTimeTicks;
  b.value.number = upTime;
  return b;
}

// The text must not be null, as its length is taken with strlen. On false, out already holds
// sysUpTime.0, so the caller must not send it.
bool NotificationBindings(const char* enterprise, const char* suffix, const char* text, uint32_t upTime,
                          std::vector<VarBind>* out) {
  out->clear();
  out->push_back(UpTimeBinding(upTime));

  std::string joined;
  if (!JoinTrapOid(enterprise, suffix, &joined)) return false;
  VarBind trapOid;
  ber::ParseOid(kSnmpTrapOid, &trapOid.name.content);
  trapOid.value.syntax = ber::kObjectId;
  if (!ber::ParseOid(joined.c_str(), &trapOid.value.oid.content)) return false;
  // Copied before trapOid is moved into the list, because the text bindings below need the OID as
  // their name.
  Oid textName = trapOid.value.oid;
  out->push_back(std::move(trapOid));

  // Each line is taken by pointer and length, not as a terminated string. All text bindings share
  // one name, so a text of two lines gives four bindings in total, told apart only by their order.
  ForEachLine(text, std::strlen(text), [&](const char* line, size_t n) {
    VarBind b;
    b.name = textName;
    b.value.syntax = ber::kOctetString;
    b.value.bytes.assign(line, n);
    out->push_back(std::move(b));
    return true;
  });
  return true;
}

}  // namespace snmp

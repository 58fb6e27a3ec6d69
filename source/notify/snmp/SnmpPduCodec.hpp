// The one codec of SNMP messages, used by every sender: v1 traps (RFC 1157), v2c traps
// and informs (RFC 1901, RFC 3416) and the scoped PDUs of SNMPv3:
//
//   PDU ::= [type] IMPLICIT SEQUENCE { request-id INTEGER, error-status INTEGER,
//             error-index INTEGER, variable-bindings SEQUENCE OF
//             SEQUENCE { name OBJECT IDENTIFIER, value ObjectSyntax } }
//   v1 Message ::= SEQUENCE { version INTEGER (0), community OCTET STRING, Trap-PDU }
//   Trap-PDU ::= [4] IMPLICIT SEQUENCE { enterprise OBJECT IDENTIFIER, agent-addr
//             IpAddress, generic-trap INTEGER, specific-trap INTEGER, time-stamp
//             TimeTicks, variable-bindings }
//
// Encoding with the BER writer (size first, then front to back) and decoding with the
// BER reader. Pure functions; safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "source/util/wire/BerReader.hpp"
#include "source/util/wire/BerWriter.hpp"

namespace snmp {

struct Oid {
  ber::Oid content;  // BER content bytes
};

// A binding value: TimeTicks, OBJECT IDENTIFIER, OCTET STRING or NULL.
struct Value {
  uint8_t syntax = ber::kNull;
  uint32_t number = 0;  // TimeTicks
  Oid oid;              // OBJECT IDENTIFIER
  std::string bytes;    // OCTET STRING
};

enum PduType : uint8_t {
  kPduGetRequest = ber::kGetRequest,
  kPduResponse = ber::kResponse,
  kPduInformRequest = ber::kInformRequest,
  kPduTrapV2 = ber::kTrapV2,
  kPduReport = ber::kReport,
};

struct VarBind {
  Oid name;
  Value value;
};

struct PduFields {
  uint8_t type = kPduTrapV2;
  int32_t requestId = 0, errorStatus = 0, errorIndex = 0;
};

// Bytes of the whole PDU (tag, length and content).
size_t PduSize(const PduFields& fields, const std::vector<VarBind>& bindings);
void WritePdu(ber::Writer* w, const PduFields& fields, const std::vector<VarBind>& bindings);
// The PDU alone, as bytes.
std::string EncodePdu(const PduFields& fields, const std::vector<VarBind>& bindings);

// The fields of an SNMPv1 Trap-PDU before its bindings.
struct TrapV1Fields {
  ber::Oid enterprise;
  uint8_t agentAddress[4] = {0, 0, 0, 0};
  uint32_t genericTrap = 6;  // enterpriseSpecific
  uint32_t specificTrap = 0;
  uint32_t timeStamp = 0;
};
// Bytes of the whole v1 message, and the message written into out (false when out is
// too small).
size_t TrapV1MessageSize(size_t communityLength, const TrapV1Fields& fields, const std::vector<VarBind>& bindings);
bool WriteTrapV1Message(uint8_t* out, size_t capacity, const char* community, size_t communityLength,
                        const TrapV1Fields& fields, const std::vector<VarBind>& bindings);
// The encoded size of one binding (its SEQUENCE, name and value).
size_t VarBindSize(const VarBind& binding);

// A received PDU: its fields and each binding's name (dotted) and, for integer-like
// values, its number.
struct ReceivedPdu {
  PduFields fields;
  std::vector<std::pair<std::string, long>> bindings;
};
// False for bytes that are not one PDU.
bool DecodePdu(ber::Reader* in, ReceivedPdu* out);

// A community-based SNMPv2c message (RFC 1901): SEQUENCE { INTEGER 1, OCTET STRING
// community, PDU }. Empty when it cannot be built.
std::string EncodeV2cMessage(const std::string& community, const PduFields& fields,
                             const std::vector<VarBind>& bindings);
// False for bytes that are not a community-based message with one PDU.
bool DecodeCommunityMessage(const uint8_t* data, size_t length, long* version, std::string* community,
                            ReceivedPdu* pdu);

// A request id or message id for a new exchange: positive, 31 bits, from a random start.
int32_t NextRequestId();

// sysUpTime.0 = upTime, the first binding of every notification.
VarBind UpTimeBinding(uint32_t upTime);

// The bindings of a notification (RFC 3416 section 4.2.6): sysUpTime.0 = upTime,
// snmpTrapOID.0 = enterprise "." suffix, and one text binding per line of text named
// by that OID. False when enterprise.suffix is not a valid OID.
bool NotificationBindings(const char* enterprise, const char* suffix, const char* text, uint32_t upTime,
                          std::vector<VarBind>* out);

}  // namespace snmp

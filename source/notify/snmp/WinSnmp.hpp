// A small SNMP library shaped like the WinSNMP calls the v2c trap sender makes:
// sessions, entities (transport addresses), contexts (community strings), OIDs,
// variable-binding lists, PDUs and SnmpSendMsg, which encodes a community-based SNMPv2c
// message (RFC 1901, RFC 3416) with the BER writer and sends it over UDP to port 162 of
// the destination entity. Only untranslated SNMPv2 mode (translate mode 2) is offered.
//
// Resources belong to their session and go with SnmpClose. A session is used by one
// thread; separate sessions may be used on separate threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "source/util/wire/BerWriter.hpp"

namespace winsnmp {

enum { kSuccess = 1, kFailure = 0 };
enum { kTranslateUntranslatedV2 = 2 };
enum { kPduTrapV2 = 0xA7 };

// Last-error values (per session, and for calls without one).
enum {
  kErrNone = 0,
  kErrAlloc = 2,
  kErrContext = 3,
  kErrMode = 4,
  kErrSession = 8,
  kErrIndex = 10,
  kErrEntity = 12,
  kErrPduType = 14,
  kErrVbl = 16,
  kErrOid = 17,
  kErrSyntax = 18,
  kErrTransport = 20,
  kErrNotInitialized = 21,
};

struct Session;
struct Entity;
struct Context;
struct Vbl;
struct Pdu;
using SessionCallback = int (*)(Session* session, void* window, unsigned message, uintptr_t wParam,
                                intptr_t lParam, void* clientData);

struct Octets {
  const char* data;
  size_t length;
};

struct Oid {
  ber::Oid content;  // BER content bytes
};

// A binding value: TimeTicks, OBJECT IDENTIFIER or OCTET STRING.
struct Value {
  uint8_t syntax = ber::kNull;
  uint32_t number = 0;  // TimeTicks
  Oid oid;              // OBJECT IDENTIFIER
  std::string bytes;    // OCTET STRING
};

int SnmpStartup(uint32_t* major, uint32_t* minor, uint32_t* level, uint32_t* translateMode,
                uint32_t* retransmitMode);
int SnmpCleanup();
int SnmpSetTranslateMode(uint32_t mode);
Session* SnmpCreateSession(void* window, unsigned message, SessionCallback callback, void* clientData);
int SnmpClose(Session* session);
// The last error of the session, or of the last call without one when session is null.
int SnmpGetLastError(Session* session);
// A transport address: an IPv4 or IPv6 address or a host name, with no port.
Entity* SnmpStrToEntity(Session* session, const char* text);
Context* SnmpStrToContext(Session* session, const Octets* community);
Vbl* SnmpCreateVbl(Session* session, const Oid* name, const Value* value);
// Dotted text to an OID; the number of arcs, or 0 for text that is not a valid OID.
int SnmpStrToOid(const char* text, Oid* out);
// index 0 appends; 1..n replaces that binding. The binding's index, or 0.
int SnmpSetVb(Vbl* list, uint32_t index, const Oid* name, const Value* value);
Pdu* SnmpCreatePdu(Session* session, int type, int32_t requestId, int32_t errorStatus, int32_t errorIndex,
                   Vbl* list);
int SnmpSendMsg(Session* session, Entity* source, Entity* destination, Context* context, Pdu* pdu);

// The message SnmpSendMsg would send for context and pdu (false when it cannot be built).
bool SnmpEncodeMsg(const Context* context, const Pdu* pdu, std::string* out);

}  // namespace winsnmp

// The SNMP library behind the v2c trap sender: SNMPv2c messages (RFC 1901) carrying an
// SNMPv2-Trap-PDU (RFC 3416 section 3) over UDP (RFC 3417), encoded with the BER writer.
//
//   Message ::= SEQUENCE { version INTEGER (1), community OCTET STRING,
//                          [7] IMPLICIT SEQUENCE { request-id INTEGER, error-status INTEGER,
//                              error-index INTEGER, variable-bindings SEQUENCE OF
//                              SEQUENCE { name OBJECT IDENTIFIER, value ObjectSyntax } } }
#include "source/notify/snmp/WinSnmp.hpp"
#include "source/notify/snmp/SnmpDestination.hpp"

#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "source/notify/snmp/SNMPLimits.hpp"
#include "source/notify/snmp/SnmpPduCodec.hpp"
#include "source/util/net/SocketRef.hpp"

namespace winsnmp {

// Made by SnmpStrToEntity and owned by the session; SnmpSendMsg opens and closes the socket around
// a single datagram.
struct Entity {
  SocketRef socket;  // prepared for the address; opened for each send
};

struct Context {
  std::string community;
};

using Binding = snmp::VarBind;

struct Vbl {
  std::vector<Binding> bindings;
};

struct Pdu {
  int type = 0;
  int32_t requestId = 0, errorStatus = 0, errorIndex = 0;
  Vbl bindings;  // a copy, as the PDU is independent of the list it was made from
};

// Owns what its calls hand out as raw pointers. Items sit behind unique_ptr, so a growing vector
// moves the owners and not the objects, and earlier pointers stay valid until SnmpClose.
struct Session {
  int lastError = kErrNone;
  std::vector<std::unique_ptr<Entity>> entities;
  std::vector<std::unique_ptr<Context>> contexts;
  std::vector<std::unique_ptr<Vbl>> lists;
  std::vector<std::unique_ptr<Pdu>> pdus;
};

namespace {

// Number of SnmpStartup calls not yet matched by SnmpCleanup; sessions can be created while it is
// above zero.
std::atomic<int> g_started{0};
// Errors of calls that have no session are kept per thread, so one thread cannot overwrite what
// another is about to read.
thread_local int t_lastError = kErrNone;

// Returns kFailure so that int functions can record and return in one statement; those returning
// pointers call it and then return null.
int Fail(Session* session, int error) {
  if (session)
    session->lastError = error;
  else
    t_lastError = error;
  return kFailure;
}

// The raw pointer is read before the move empties item. Storing an item also clears the session's
// last error, which makes this the success path of the creating calls.
template <typename T>
T* Keep(Session* session, std::vector<std::unique_ptr<T>>* owner, std::unique_ptr<T> item) {
  T* raw = item.get();
  owner->push_back(std::move(item));
  session->lastError = kErrNone;
  return raw;
}

// A null value is accepted and becomes a default Value, whose syntax is kNull. Other syntaxes are
// refused before they can reach the encoder.
bool ValidValue(const Value* v) {
  return v == nullptr || v->syntax == ber::kTimeTicks || v->syntax == ber::kObjectId ||
         v->syntax == ber::kOctetString || v->syntax == ber::kNull;
}

}  // namespace

// Each output pointer may be null. Calls are counted, so each one needs its own SnmpCleanup.
int SnmpStartup(uint32_t* major, uint32_t* minor, uint32_t* level, uint32_t* translateMode,
                uint32_t* retransmitMode) {
  if (major) *major = 2;
  if (minor) *minor = 0;
  if (level) *level = 2;  // SNMPv2c
  if (translateMode) *translateMode = kTranslateUntranslatedV2;
  if (retransmitMode) *retransmitMode = 0;
  g_started.fetch_add(1, std::memory_order_acq_rel);
  return kSuccess;
}

int SnmpCleanup() {
  int started = g_started.load(std::memory_order_acquire);
  // A failed exchange reloads started, so the count never drops below zero. If two threads clean
  // up at a count of 1, one takes it to 0; the other sees 0, leaves the loop and fails with
  // kErrNotInitialized.
  while (started > 0 && !g_started.compare_exchange_weak(started, started - 1, std::memory_order_acq_rel)) {
  }
  return started > 0 ? kSuccess : Fail(nullptr, kErrNotInitialized);
}

int SnmpSetTranslateMode(uint32_t mode) {
  return mode == kTranslateUntranslatedV2 ? kSuccess : Fail(nullptr, kErrMode);
}

// The window, message, callback and client data are ignored; results come from return values and
// SnmpGetLastError. Sessions are not tracked globally, so SnmpCleanup does not close them.
Session* SnmpCreateSession(void*, unsigned, SessionCallback, void*) {
  if (g_started.load(std::memory_order_acquire) == 0) {
    Fail(nullptr, kErrNotInitialized);
    return nullptr;
  }
  Session* session = new (std::nothrow) Session;
  if (session == nullptr) Fail(nullptr, kErrAlloc);
  return session;
}

// Frees the session's entities, contexts, lists and PDUs too, so pointers to them must not be used
// afterwards.
int SnmpClose(Session* session) {
  if (session == nullptr) return Fail(nullptr, kErrSession);
  delete session;
  return kSuccess;
}

// Successful calls without a session leave the thread's value as it was, so read it only after a
// failure.
int SnmpGetLastError(Session* session) { return session ? session->lastError : t_lastError; }

Entity* SnmpStrToEntity(Session* session, const char* text) {
  if (session == nullptr) {
    Fail(nullptr, kErrSession);
    return nullptr;
  }
  if (text == nullptr || *text == '\0') {
    Fail(session, kErrEntity);
    return nullptr;
  }
  auto entity = std::make_unique<Entity>();
  entity->socket.Reset(OrvSocket::CreateInstance(OrvSocket::KIND_PLAIN, nullptr, 0, nullptr, nullptr));
  // "host:port" and "[v6]:port" carry their own port; a bare host takes the trap port.
  snmp::Destination target;
  const bool parsed = snmp::ParseDestination(text, &target);
  const unsigned short port = target.port;
  if (!entity->socket || !parsed || port == 0 || !entity->socket->PrepareAddressInfo(target.host.c_str(), port)) {
    Fail(session, kErrEntity);
    return nullptr;
  }
  return Keep(session, &session->entities, std::move(entity));
}

Context* SnmpStrToContext(Session* session, const Octets* community) {
  if (session == nullptr) {
    Fail(nullptr, kErrSession);
    return nullptr;
  }
  // Null data is fine with length 0 and gives an empty community; null data with a length is
  // refused because assign would read from it.
  if (community == nullptr || (community->data == nullptr && community->length != 0)) {
    Fail(session, kErrContext);
    return nullptr;
  }
  auto context = std::make_unique<Context>();
  context->community.assign(community->data ? community->data : "", community->length);
  return Keep(session, &session->contexts, std::move(context));
}

Vbl* SnmpCreateVbl(Session* session, const Oid* name, const Value* value) {
  if (session == nullptr) {
    Fail(nullptr, kErrSession);
    return nullptr;
  }
  auto list = std::make_unique<Vbl>();
  // Without a name the list starts empty and value is not looked at; SnmpSetVb can fill it later.
  if (name != nullptr) {
    if (!ValidValue(value)) {
      Fail(session, kErrSyntax);
      return nullptr;
    }
    list->bindings.push_back({*name, value ? *value : Value{}});
  }
  return Keep(session, &session->lists, std::move(list));
}

int SnmpStrToOid(const char* text, Oid* out) {
  if (out == nullptr || !ber::ParseOid(text, &out->content)) return Fail(nullptr, kErrOid);
  int arcs = 1;
  // Counts dots after an optional leading one: ".1.3.6" has two left, so the result is 3 arcs.
  for (const char* p = *text == '.' ? text + 1 : text; *p; ++p) arcs += *p == '.';
  return arcs;
}

// There is no session argument, so errors land in the calling thread's slot and are read with a
// null session.
int SnmpSetVb(Vbl* list, uint32_t index, const Oid* name, const Value* value) {
  if (list == nullptr) return Fail(nullptr, kErrVbl);
  if (name == nullptr || name->content.empty()) return Fail(nullptr, kErrOid);
  if (!ValidValue(value)) return Fail(nullptr, kErrSyntax);
  Binding binding{*name, value ? *value : Value{}};
  // Positions count from 1, which leaves 0 free to mean append. On a list of two, index 0 returns
  // 3, index 2 replaces the second binding and index 3 fails with kErrIndex.
  if (index == 0) {
    list->bindings.push_back(std::move(binding));
    return static_cast<int>(list->bindings.size());
  }
  if (index > list->bindings.size()) return Fail(nullptr, kErrIndex);
  list->bindings[index - 1] = std::move(binding);
  return static_cast<int>(index);
}

Pdu* SnmpCreatePdu(Session* session, int type, int32_t requestId, int32_t errorStatus, int32_t errorIndex,
                   Vbl* list) {
  if (session == nullptr) {
    Fail(nullptr, kErrSession);
    return nullptr;
  }
  if (type != kPduTrapV2) {
    Fail(session, kErrPduType);
    return nullptr;
  }
  auto pdu = std::make_unique<Pdu>();
  pdu->type = type;
  pdu->requestId = requestId;
  pdu->errorStatus = errorStatus;
  pdu->errorIndex = errorIndex;
  // A null list gives a PDU without bindings. Later SnmpSetVb calls on the list do not reach this
  // copy.
  if (list) pdu->bindings = *list;
  return Keep(session, &session->pdus, std::move(pdu));
}

bool SnmpEncodeMsg(const Context* context, const Pdu* pdu, std::string* out) {
  if (context == nullptr || pdu == nullptr) return false;
  snmp::PduFields fields;
  fields.type = static_cast<uint8_t>(pdu->type);
  fields.requestId = pdu->requestId;
  fields.errorStatus = pdu->errorStatus;
  fields.errorIndex = pdu->errorIndex;
  *out = snmp::EncodeV2cMessage(context->community, fields, pdu->bindings.bindings);
  // An empty string from the encoder is its sign of failure, as a real message has at least its
  // outer tag and length.
  return !out->empty();
}

int SnmpSendMsg(Session* session, Entity* source, Entity* destination, Context* context, Pdu* pdu) {
  if (session == nullptr) return Fail(nullptr, kErrSession);
  (void)source;  // the system picks the source address of the datagram
  if (destination == nullptr) return Fail(session, kErrEntity);
  std::string message;
  try {
    // A false result with a context present is reported as kErrPduType, which covers a null pdu as
    // well as fields that could not be encoded.
    if (!SnmpEncodeMsg(context, pdu, &message)) return Fail(session, context ? kErrPduType : kErrContext);
  } catch (const std::bad_alloc&) {
    return Fail(session, kErrAlloc);
  }
  if (message.size() > snmp::kMaxDatagramBytes) return Fail(session, kErrTransport);
  OrvSocket* socket = destination->socket.get();
  if (!socket->create(socket->preparedFamily(), 0, OrvSocket::TYPE_DATAGRAM, nullptr)) return Fail(session, kErrTransport);
  // No address is passed here: SnmpStrToEntity prepared it on this socket.
  int sent = socket->sendTo(message.data(), static_cast<int>(message.size()), nullptr, 0, 0);
  // Closed before the result is judged, so both outcomes leave the entity ready for the next send.
  socket->close();
  // Success means that the whole datagram was handed to the system; UDP gives no word of its
  // arrival.
  if (sent != static_cast<int>(message.size())) return Fail(session, kErrTransport);
  session->lastError = kErrNone;
  return kSuccess;
}

}  // namespace winsnmp

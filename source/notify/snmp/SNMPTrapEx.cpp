// The SNMPv2c trap sender of SendSNMPTrapEx, SendSNMPTrapEx2 and SendSNMPTrapExWithEnterprise
// (SNMPTrapExports.cpp). Each call starts the SNMP layer, builds sysUpTime.0,
// snmpTrapOID.0 (RFC 3416 section 4.2.6) and one binding per text line, sends the trap
// and ends the session; nothing is kept between calls.
#include <cstring>
#include <new>
#include <string>

#include "frame/DebugTrace.hpp"
#include "orvnotify/orvnotify_snmp.h"
#include "source/notify/snmp/SNMPLimits.hpp"
#include "source/notify/snmp/SNMPTrapOid.hpp"
#include "source/notify/snmp/SNMPTextLines.hpp"
#include "source/notify/snmp/SNMPTrapEx.hpp"
#include "source/notify/snmp/WinSnmp.hpp"
#include "source/util/net/LocalHostCache.hpp"

namespace {

const char kSysUpTime[] = ".1.3.6.1.2.1.1.3.0";
const char kSnmpTrapOid[] = ".1.3.6.1.6.3.1.1.4.1.0";
const char kFallbackSource[] = "127.0.0.1";

// The session is created with this callback, which ignores its arguments and reports success, as a
// trap gets no reply.
int Noop(winsnmp::Session*, void*, unsigned, uintptr_t, intptr_t, void*) { return winsnmp::kSuccess; }

// Ends the session and the SNMP layer on every way out of the body.
class ScopedSnmp {
 public:
  // The session must be closed before the layer beneath it is cleaned up. It is null when
  // SnmpCreateSession failed, and then only the cleanup runs.
  ~ScopedSnmp() {
    if (m_session) winsnmp::SnmpClose(m_session);
    winsnmp::SnmpCleanup();
  }
  winsnmp::Session* m_session = nullptr;
};

// Called within the return expression, so it reads the last error before ScopedSnmp closes the
// session. It passes the step code through for the caller to return.
int Failed(winsnmp::Session* session, int step) {
  int error = winsnmp::SnmpGetLastError(session);
  DebugTrace(ORV_TRACE_ERROR, "SendSNMPTrapEx", "step %d failed, SnmpGetLastError=%d\n", -step, error);
  return step;
}

}  // namespace

int SendTrapV2(const char* destination, const char* enterprise, const char* suffix, const char* community,
               const char* text) {
  using namespace winsnmp;
  uint32_t major, minor, level, translate, retransmit;
  // This return comes before ScopedSnmp exists, so a failed startup is not paired with a cleanup.
  if (SnmpStartup(&major, &minor, &level, &translate, &retransmit) != kSuccess) return ORV_SNMP_EX_STARTUP;
  ScopedSnmp scope;
  SnmpSetTranslateMode(kTranslateUntranslatedV2);
  // The session is stored in the scope at once, so each later return closes it.
  Session* session = scope.m_session = SnmpCreateSession(nullptr, 0, Noop, nullptr);
  if (session == nullptr) return Failed(nullptr, ORV_SNMP_EX_SESSION);

  LocalHostAnswer local;
  // Without an answer for the local host the trap still goes out, with the loopback address as its
  // source entity.
  if (!CachedLocalHost(&local)) local.text = kFallbackSource;
  Entity* source = SnmpStrToEntity(session, local.text.c_str());
  if (source == nullptr) return Failed(session, ORV_SNMP_EX_SOURCE);
  Entity* target = SnmpStrToEntity(session, destination);
  if (target == nullptr) return Failed(session, ORV_SNMP_EX_DESTINATION);
  Octets communityOctets{community, std::strlen(community)};
  Context* context = SnmpStrToContext(session, &communityOctets);
  if (context == nullptr) return Failed(session, ORV_SNMP_EX_CONTEXT);
  Vbl* list = SnmpCreateVbl(session, nullptr, nullptr);
  if (list == nullptr) return Failed(session, ORV_SNMP_EX_BINDING_LIST);

  // RFC 3416 wants sysUpTime.0 first and snmpTrapOID.0 second. Index 0 appends to the list, so the
  // order of the SnmpSetVb calls is the order in the trap.
  Oid name;
  Value value;
  if (SnmpStrToOid(kSysUpTime, &name) == 0) return Failed(session, ORV_SNMP_EX_UPTIME_OID);
  value.syntax = ber::kTimeTicks;
  value.number = snmp::UpTimeCounter();
  if (SnmpSetVb(list, 0, &name, &value) == 0) return Failed(session, ORV_SNMP_EX_UPTIME_BINDING);

  if (SnmpStrToOid(kSnmpTrapOid, &name) == 0) return Failed(session, ORV_SNMP_EX_TRAPOID_OID);
  std::string joined;
  // Enterprise .1.3.6.1.4.1.5931 and suffix 141.0.7 join to .1.3.6.1.4.1.5931.141.0.7, which
  // serves as the trap's identity here and as the name of each text binding below.
  if (!snmp::JoinTrapOid(enterprise, suffix, &joined)) return Failed(session, ORV_SNMP_EX_TRAP_OID);
  // Starting from a fresh value drops the tick number left by the previous binding.
  value = Value{};
  value.syntax = ber::kObjectId;
  if (SnmpStrToOid(joined.c_str(), &value.oid) == 0) return Failed(session, ORV_SNMP_EX_TRAP_OID);
  if (SnmpSetVb(list, 0, &name, &value) == 0) return Failed(session, ORV_SNMP_EX_TRAPOID_BINDING);

  Oid textName;
  if (SnmpStrToOid(joined.c_str(), &textName) == 0) return Failed(session, ORV_SNMP_EX_TEXT_NAME);
  std::string copy = text;
  bool bound = true;
  value = Value{};
  value.syntax = ber::kOctetString;
  snmp::ForEachLine(copy.data(), copy.size(), [&](const char* line, size_t n) {
    value.bytes.assign(line, n);
    // The result is kept outside the lambda because ForEachLine returns nothing; returning false
    // stops at the first line that cannot be bound. A text without lines leaves bound true, and
    // the trap carries only the first two bindings.
    bound = SnmpSetVb(list, 0, &textName, &value) != 0;
    return bound;
  });
  if (!bound) return Failed(session, ORV_SNMP_EX_TEXT_BINDING);

  Pdu* pdu = SnmpCreatePdu(session, kPduTrapV2, 0, 0, 0, list);
  if (pdu == nullptr) return Failed(session, ORV_SNMP_EX_PDU);
  if (SnmpSendMsg(session, source, target, context, pdu) != kSuccess)
    return Failed(session, ORV_SNMP_EX_SEND);
  return ORV_OK;
}

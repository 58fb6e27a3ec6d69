// The SNMPv2c trap sender of SendSNMPTrapEx, SendSNMPTrapEx2 and SendSNMPTrapExWithEnterprise
// (SNMPTrapExports.cpp): sysUpTime.0, snmpTrapOID.0 (RFC 3416 section 4.2.6) and one
// binding per text line, encoded by the SNMP codec as a community-based message (RFC
// 1901) and sent through the SNMP peer. Nothing is kept between calls. The failures keep
// the step codes of the exports.
#include "source/notify/snmp/SNMPTrapEx.hpp"

#include <string>
#include <vector>

#include "frame/DebugTrace.hpp"
#include "orvnotify/orvnotify_snmp.h"
#include "source/notify/snmp/SNMPLimits.hpp"
#include "source/notify/snmp/SnmpPduCodec.hpp"
#include "source/notify/snmp/SnmpUdpPeer.hpp"

std::string EncodeTrapV2(const char* enterprise, const char* suffix, const char* community, const char* text,
                         uint32_t upTime) {
  std::vector<snmp::VarBind> bindings;
  if (!snmp::NotificationBindings(enterprise, suffix, text, upTime, &bindings)) return "";
  snmp::PduFields fields;
  fields.type = snmp::kPduTrapV2;  // request-id, error-status and error-index 0
  return snmp::EncodeV2cMessage(community, fields, bindings);
}

int SendTrapV2(const char* destination, const char* enterprise, const char* suffix, const char* community,
               const char* text) {
  if (*destination == '\0') return ORV_SNMP_EX_DESTINATION;
  snmp::Destination target;
  target.host = destination;
  target.port = snmp::TrapPort();
  if (target.port == 0) return ORV_SNMP_EX_DESTINATION;
  snmp::UdpPeer peer;
  if (peer.Open(target) != 0) return ORV_SNMP_EX_DESTINATION;
  const std::string message = EncodeTrapV2(enterprise, suffix, community, text, snmp::UpTimeCounter());
  if (message.empty()) {
    DebugTrace(ORV_TRACE_ERROR, "SendSNMPTrapEx", "the trap identifier %s.%s is not a valid OID\n", enterprise, suffix);
    return ORV_SNMP_EX_TRAP_OID;
  }
  if (int rc = peer.Send(message)) {
    DebugTrace(ORV_TRACE_ERROR, "SendSNMPTrapEx", "the trap could not be sent (%d)\n", rc);
    return ORV_SNMP_EX_SEND;
  }
  return ORV_OK;
}

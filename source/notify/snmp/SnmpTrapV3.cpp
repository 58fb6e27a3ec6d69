// SNMPv3 traps (RFC 3416 SNMPv2-Trap-PDU in an RFC 3412 message): the sender is the
// authoritative engine (RFC 3414 section 3.1.1), so the message carries this library's
// engine ID, boots and time, and the keys are localized to that engine ID.
#include <string>
#include <vector>

#include "frame/DebugTrace.hpp"
#include "source/notify/snmp/SNMPLimits.hpp"
#include "source/notify/snmp/SnmpLocalEngine.hpp"
#include "source/notify/snmp/SnmpNotifications.hpp"
#include "source/notify/snmp/SnmpUdpPeer.hpp"
#include "source/notify/snmp/SnmpUsmUser.hpp"

namespace snmp {

int SendTrapV3(const Notification& n, const ORV_SnmpUser* user) {
  int checked = snmpv3::CheckUser(user);
  if (checked != 0) return checked;
  DebugTrace(ORV_TRACE_INFO, "SendSNMPTrapV3", "To=%s, User=%s, Auth=%d, Priv=%d\n", n.destination, user->name,
             user->auth, user->priv);
  Destination destination;
  if (!ParseDestination(n.destination, &destination)) return ORV_SNMP_MISSING_ARGUMENT;
  const snmpv3::LocalEngine& engine = snmpv3::TheLocalEngine();
  if (!engine.ok) return engine.error;

  std::vector<VarBind> bindings;
  if (!BindingsOf(n, UpTimeCounter(), &bindings)) return ORV_SNMP_BAD_OID;
  PduFields fields;
  fields.type = kPduTrapV2;
  fields.requestId = NextRequestId();
  snmpv3::OutgoingMessage message;
  message.msgId = NextRequestId();
  message.engineId = engine.id;
  message.boots = engine.boots;
  message.time = engine.Time();
  message.userName = user->name;
  message.contextEngineId = engine.id;
  message.pdu = EncodePdu(fields, bindings);

  snmpv3::SecurityKeys keys;
  if (!snmpv3::UserKeys(*user, engine.id, &keys)) return ORV_SNMP_UNSUPPORTED_SECURITY;
  std::string wire;
  if (message.pdu.empty() || !snmpv3::EncodeMessage(message, &keys, &wire)) return ORV_SNMP_NO_MEMORY;
  UdpPeer peer;
  peer.SetDeadline(n.deadline);
  int rc = peer.Open(destination);
  return rc != 0 ? rc : peer.Send(wire);
}

}  // namespace snmp

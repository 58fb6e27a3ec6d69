// SendSNMPNotification and CheckSNMPVarBind: notifications whose bindings are typed as
// snmptrap's OID TYPE VALUE triples, in every version. v1 and v2c traps go out here as
// one datagram; v2c informs and v3 go through the senders of SnmpNotifications.hpp with
// the bindings given.
#include <cstring>
#include <string>
#include <vector>

#include "frame/ExportEdge.hpp"
#include "orvnotify/orvnotify_snmp.h"
#include "source/notify/snmp/SNMPLimits.hpp"
#include "source/notify/snmp/SnmpDestination.hpp"
#include "source/notify/snmp/SnmpNotifications.hpp"
#include "source/notify/snmp/SnmpUdpPeer.hpp"
#include "source/notify/snmp/SnmpVarBindText.hpp"
#include "source/util/net/LocalHostCache.hpp"

namespace snmp {

namespace {

const char kDefaultV1Enterprise[] = "1.3.6.1.4.1.5931.141";
// This is snmpTrapOID.0, which RFC 3416 places second in a v2c or v3 notification, right after
// sysUpTime.0.
const char kSnmpTrapOid[] = "1.3.6.1.6.3.1.1.4.1.0";
constexpr int kMaxGenericTrap = 6;  // enterpriseSpecific (RFC 1157)

bool Given(const char* s) { return s != nullptr && *s != '\0'; }

// An empty message stands for a failed encoding, as when SendV1 clears it. The size is checked
// before a socket is opened, and the deadline is set before Open so that the name lookup counts
// against it.
int Send(const Destination& destination, const std::string& message, const Deadline& deadline) {
  if (message.empty()) return ORV_SNMP_NO_MEMORY;
  if (message.size() > kMaxDatagramBytes) return ORV_SNMP_TOO_BIG;
  UdpPeer peer;
  peer.SetDeadline(deadline);
  int rc = peer.Open(destination);
  return rc != 0 ? rc : peer.Send(message);
}

// Needs a non-null community, which SendNotification has checked, for the strlen below. An absent
// or empty enterprise falls back to the default, but one that is given and does not parse is
// refused.
int SendV1(const ORV_SnmpNotification& n, const Destination& destination, const std::vector<VarBind>& bindings,
           const Deadline& deadline) {
  TrapV1Fields fields;
  if (!ber::ParseOid(Given(n.enterprise) ? n.enterprise : kDefaultV1Enterprise, &fields.enterprise) ||
      n.genericTrap < 0 || n.genericTrap > kMaxGenericTrap)
    return ORV_SNMP_BAD_NOTIFICATION;
  fields.genericTrap = static_cast<uint32_t>(n.genericTrap);
  fields.specificTrap = static_cast<uint32_t>(n.specificTrap);
  fields.timeStamp = UpTimeCounter();
  LocalHostAnswer local;
  // Without a known IPv4 address the trap still goes out, with agentAddress left at its initial
  // value.
  if (CachedLocalHost(&local, deadline) && local.hasIpv4) std::memcpy(fields.agentAddress, local.ipv4, 4);
  const size_t communityLength = std::strlen(n.community);
  std::string message(TrapV1MessageSize(communityLength, fields, bindings), '\0');
  if (!WriteTrapV1Message(reinterpret_cast<uint8_t*>(&message[0]), message.size(), n.community, communityLength,
                          fields, bindings))
    message.clear();
  return Send(destination, message, deadline);
}

}  // namespace

// The order of the checks decides which code a caller sees: bindings first, then destination,
// version, credentials and trap OID, with the inform settings last.
int SendNotification(const ORV_SnmpNotification& n, const Deadline& deadline) {
  std::vector<VarBind> vars;
  int rc = ParseVarBinds(n.vars, n.varCount, &vars);
  if (rc != ORV_OK) return rc;
  Destination destination;
  if (!Given(n.destination) || !ParseDestination(n.destination, &destination)) return ORV_SNMP_MISSING_ARGUMENT;
  bool v3 = n.version == 3;
  if ((n.version != 1 && n.version != 2 && !v3) || (n.version == 1 && n.inform)) return ORV_SNMP_BAD_NOTIFICATION;
  if (!v3 && n.community == nullptr) return ORV_SNMP_BAD_NOTIFICATION;
  if (v3 && n.user == nullptr) return ORV_SNMP_BAD_NOTIFICATION;
  // Version 1 leaves before trapOid is looked at, because its PDU names the trap by enterprise,
  // generic and specific numbers.
  if (n.version == 1) return SendV1(n, destination, vars, deadline);

  VarBind trapOid;
  ber::ParseOid(kSnmpTrapOid, &trapOid.name.content);
  trapOid.value.syntax = ber::kObjectId;
  if (!Given(n.trapOid) || !ber::ParseOid(n.trapOid, &trapOid.value.oid.content)) return ORV_SNMP_BAD_NOTIFICATION;
  std::vector<VarBind> bindings;
  bindings.reserve(vars.size() + 1);
  // The trap OID goes in front of the caller's bindings, and BindingsOf later puts the uptime
  // before it. Two caller bindings thus make a list of four: uptime, trap OID, then the two in
  // their order.
  bindings.push_back(std::move(trapOid));
  for (VarBind& v : vars) bindings.push_back(std::move(v));

  // Holds a pointer to the local bindings, which must therefore live until the chosen sender
  // returns.
  Notification notification{n.destination, nullptr, nullptr, nullptr, &bindings, deadline};
  if (n.inform && !(n.retries >= 0 && n.retries <= 100 && n.timeoutMs > 0)) return ORV_SNMP_BAD_NOTIFICATION;
  if (v3) return n.inform ? SendInformV3(notification, n.user, n.retries, n.timeoutMs)
                          : SendTrapV3(notification, n.user);
  if (n.inform) return SendInformV2c(notification, n.community, n.retries, n.timeoutMs);
  std::vector<VarBind> all;
  // The result can be ignored: with bindings set, BindingsOf returns true.
  BindingsOf(notification, UpTimeCounter(), &all);
  PduFields fields;
  fields.type = kPduTrapV2;
  fields.requestId = NextRequestId();
  return Send(destination, EncodeV2cMessage(n.community, fields, all), deadline);
}

// Bindings that are set win over enterprise, suffix and text, which are then not read.
bool BindingsOf(const Notification& n, uint32_t upTime, std::vector<VarBind>* out) {
  if (n.bindings == nullptr) return NotificationBindings(n.enterprise, n.suffix, n.text, upTime, out);
  out->clear();
  out->push_back(UpTimeBinding(upTime));
  out->insert(out->end(), n.bindings->begin(), n.bindings->end());
  return true;
}

}  // namespace snmp

// Runs the same parser as sending and drops the parsed binding, so only the code reaches the
// caller.
extern "C" ORVNOTIFY_API int CheckSNMPVarBind(const ORV_SnmpVarBind* var) {
  if (var == nullptr) return ORV_SNMP_MISSING_ARGUMENT;
  return ExportEdge(ORV_SNMP_NO_MEMORY, [&] {
    snmp::VarBind parsed;
    return snmp::ParseVarBind(*var, &parsed);
  });
}

extern "C" ORVNOTIFY_API int SendSNMPNotification(const ORV_SnmpNotification* n) {
  if (n == nullptr) return ORV_SNMP_MISSING_ARGUMENT;
  return ExportEdge(ORV_SNMP_NO_MEMORY, [&] { return snmp::SendNotification(*n, Deadline()); });
}

// timeoutMs becomes one Deadline for the whole call; n->timeoutMs is a separate value handed to
// the inform senders.
extern "C" ORVNOTIFY_API int SendSNMPNotificationWithin(const ORV_SnmpNotification* n, int timeoutMs) {
  if (n == nullptr) return ORV_SNMP_MISSING_ARGUMENT;
  return ExportEdge(ORV_SNMP_NO_MEMORY, [&] { return snmp::SendNotification(*n, Deadline::In(timeoutMs)); });
}

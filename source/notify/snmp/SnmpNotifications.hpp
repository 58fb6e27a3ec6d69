// The senders behind SendSNMPTrapV3, SendSNMPInform and SendSNMPInformV3
// (SnmpNotifyExports.cpp): SNMPv3 traps from this library's engine, and informs
// (RFC 3416 section 4.2.7) acknowledged by a Response. Safe on any thread; every
// argument is given (enterprise defaulted) and checked by the caller except the user.
#pragma once

#include <cstdint>
#include <vector>

#include "orvnotify/orvnotify_snmp.h"
#include "source/notify/snmp/SnmpPduCodec.hpp"
#include "source/util/net/Deadline.hpp"

namespace snmp {

struct Notification {
  const char* destination;
  const char* enterprise;
  const char* suffix;
  const char* text;
  // When set: the bindings after sysUpTime.0 (snmpTrapOID.0 first), instead of the
  // trap OID and text of enterprise, suffix and text.
  const std::vector<VarBind>* bindings = nullptr;
  // The whole call's: every wait (each inform attempt, the engine discovery) ends by it.
  Deadline deadline;
};

// sysUpTime.0 = upTime, then the notification's bindings; false for a trap OID that is
// not valid.
bool BindingsOf(const Notification& n, uint32_t upTime, std::vector<VarBind>* out);

int SendTrapV3(const Notification& n, const ORV_SnmpUser* user);
int SendInformV2c(const Notification& n, const char* community, int retries, int timeoutMs);
int SendInformV3(const Notification& n, const ORV_SnmpUser* user, int retries, int timeoutMs);
// SendSNMPNotification within deadline.
int SendNotification(const ORV_SnmpNotification& n, const Deadline& deadline);
// SendSNMPTypedEvent within deadline.
int SendTypedEvent(const ORV_SnmpNotification& n, const ORV_SnmpTypedEvent& event, const Deadline& deadline);

}  // namespace snmp

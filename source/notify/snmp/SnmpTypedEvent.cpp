// SendSNMPTypedEvent: the notification orvNotifyEvent of ORVNOTIFY-MIB with its typed
// objects, in any version (RFC 3584 section 3.2 maps it to v1: enterprise
// enterprises.PEN, generic trap 6, specific trap 1).
#include <string>
#include <vector>

#include "frame/ExportEdge.hpp"
#include "orvnotify/orvnotify_snmp.h"
#include "frame/EnterpriseNumber.hpp"
#include "source/notify/snmp/SnmpNotifications.hpp"

namespace {

const std::string kEnterprises = "1.3.6.1.4.1.";

// No dot at the end: the callers append ".1." for the objects and ".0.1" for the notification.
std::string Root() { return kEnterprises + std::to_string(orv::kEnterpriseNumber); }

}  // namespace

namespace snmp {

// Puts the five event objects in front of the caller's own bindings and overrides the trap OID,
// enterprise and trap numbers in a copy; the other fields of given go on as they are.
int SendTypedEvent(const ORV_SnmpNotification& given, const ORV_SnmpTypedEvent& event, const Deadline& deadline) {
  // Title and source are required, while a null body is sent as empty text.
  if (event.severity < 0 || event.severity > 7 || event.title == nullptr || event.source == nullptr)
    return ORV_SNMP_BAD_NOTIFICATION;
  const std::string objects = Root() + ".1.";
  // The bindings below hold only pointers into names, severity and eventId. These strings must
  // live until SendNotification returns, so they cannot become temporaries inside the initializer.
  const std::string names[] = {objects + "1.0", objects + "2.0", objects + "3.0", objects + "4.0",
                               objects + "5.0"};
  // Severity is sent one higher than given: 0 goes out as 1 and 7 as 8.
  const std::string severity = std::to_string(event.severity + 1);
  const std::string eventId = std::to_string(event.eventId);
  std::vector<ORV_SnmpVarBind> vars = {{names[0].c_str(), 's', event.title},
                                       {names[1].c_str(), 's', event.body != nullptr ? event.body : ""},
                                       {names[2].c_str(), 'i', severity.c_str()},
                                       {names[3].c_str(), 's', event.source},
                                       {names[4].c_str(), 'u', eventId.c_str()}};
  // A null vars counts as no extra bindings, whatever varCount says.
  for (unsigned i = 0; i < given.varCount && given.vars != nullptr; ++i) vars.push_back(given.vars[i]);
  ORV_SnmpNotification n = given;
  // This must match the v1 fields below: enterprise, then 0, then the specific trap 1 gives the
  // same OID, so v1 and later receivers see the same notification.
  const std::string trapOid = Root() + ".0.1";
  const std::string enterprise = Root();
  n.trapOid = trapOid.c_str();
  n.enterprise = enterprise.c_str();
  n.genericTrap = 6;
  n.specificTrap = 1;
  n.vars = vars.data();
  // Counted after the caller's bindings were added, and the data pointer is taken then too, since
  // push_back may move the array.
  n.varCount = static_cast<unsigned>(vars.size());
  return SendNotification(n, deadline);
}

}  // namespace snmp

extern "C" ORVNOTIFY_API int SendSNMPTypedEvent(const ORV_SnmpNotification* n, const ORV_SnmpTypedEvent* event) {
  // Checked before the lambda, which dereferences both pointers.
  if (n == nullptr || event == nullptr) return ORV_SNMP_MISSING_ARGUMENT;
  return ExportEdge(ORV_SNMP_NO_MEMORY, [&] { return snmp::SendTypedEvent(*n, *event, Deadline()); });
}

extern "C" ORVNOTIFY_API int SendSNMPTypedEventWithin(const ORV_SnmpNotification* n, const ORV_SnmpTypedEvent* event,
                                                      int timeoutMs) {
  if (n == nullptr || event == nullptr) return ORV_SNMP_MISSING_ARGUMENT;
  // The time starts before the bindings are built, so that work counts against timeoutMs as well.
  return ExportEdge(ORV_SNMP_NO_MEMORY, [&] { return snmp::SendTypedEvent(*n, *event, Deadline::In(timeoutMs)); });
}

// Returns the constant that Root() builds the OIDs from, so a caller can derive the same OIDs.
extern "C" ORVNOTIFY_API unsigned long ORVNotifyEnterpriseNumber(void) { return orv::kEnterpriseNumber; }

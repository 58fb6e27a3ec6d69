// The SNMP channels as data: "trap" sends one SNMPv1 trap (CSNMPTrap, one binding per
// "message" item), "trap2" one SNMPv2c trap (SendSNMPTrapEx2 and its kin), as the
// command line's trap and trap2 commands do.
#include "orvnotify/CSNMPTrap.hpp"
#include "orvnotify/orvnotify_snmp.h"
#include "source/outbox/Notification.hpp"

namespace {

const NotificationField kTrapFields[] = {
    {"to", NotificationField::kText, true, 256, nullptr},
    {"community", NotificationField::kText, false, 256, nullptr},
    {"specific", NotificationField::kNumber, false, 4294967295UL, nullptr},
    {"message", NotificationField::kList, true, 0, nullptr},
};

// The limit of "specific" is 2147483647, half the range of the other table, because DeliverTrap2
// casts the number to int.
const NotificationField kTrap2Fields[] = {
    {"to", NotificationField::kText, true, 256, nullptr},
    {"community", NotificationField::kText, false, 256, nullptr},
    {"specific", NotificationField::kNumber, false, 2147483647UL, nullptr},
    {"suffix", NotificationField::kText, false, 256, nullptr},
    {"enterprise", NotificationField::kText, false, 256, nullptr},
    {"message", NotificationField::kText, true, 0, nullptr},
};

// Shared by both channels, so a trap and a trap2 item for the host "printer" have the same
// destination, "snmp:printer".
std::string Destination(const CNotification& n) { return "snmp:" + n.Text("to"); }

// Each "message" entry is inserted in list order. The outcome is left untouched, so the returned
// code alone tells how the delivery went.
int DeliverTrap(const CNotification& n, const DeliveryContext&, DeliveryOutcome*) {
  CSNMPTrap trap;
  trap.SetConfig(n.Number("specific", 0), n.Text("community", "public").c_str());
  for (const std::string& text : n.List("message")) trap.InsertOneSentence(text.c_str());
  return trap.SendTrap(n.Text("to").c_str());
}

int DeliverTrap2(const CNotification& n, const DeliveryContext&, DeliveryOutcome* outcome) {
  const std::string to = n.Text("to"), community = n.Text("community", "public"), text = n.Text("message");
  // The two Has results are equal when both keys are given or neither is; exactly one must be
  // present. The comma stores the detail, then returns the code.
  if (n.Has("specific") == n.Has("suffix")) return outcome->detail = "give one of specific and suffix", ORV_SNMP_MISSING_ARGUMENT;
  const int specific = static_cast<int>(n.Number("specific", 0));
  // A specific number on its own is passed on as a number. Past this line, "specific" implies that
  // "enterprise" is given too.
  if (n.Has("specific") && !n.Has("enterprise")) return SendSNMPTrapEx(to.c_str(), specific, community.c_str(), text.c_str());
  // The number becomes the end of an object identifier: specific 5 gives "141.0.5". A given suffix
  // is used as it stands.
  const std::string suffix = n.Has("specific") ? "141.0." + std::to_string(specific) : n.Text("suffix");
  if (n.Has("enterprise"))
    return SendSNMPTrapExWithEnterprise(to.c_str(), n.Text("enterprise").c_str(), suffix.c_str(), community.c_str(),
                                        text.c_str());
  return SendSNMPTrapEx2(to.c_str(), suffix.c_str(), community.c_str(), text.c_str());
}

}  // namespace

const NotificationChannel& TrapNotificationChannel() {
  // Built on the first call, which C++ makes thread-safe, and alive until the process ends, so
  // callers may keep the reference. The row count comes from the array, so a new field needs no
  // second edit.
  static const NotificationChannel channel = {"trap", kTrapFields, sizeof kTrapFields / sizeof kTrapFields[0],
                                              Destination, DeliverTrap, ORV_SNMP_MISSING_ARGUMENT};
  return channel;
}

const NotificationChannel& Trap2NotificationChannel() {
  static const NotificationChannel channel = {"trap2", kTrap2Fields, sizeof kTrap2Fields / sizeof kTrap2Fields[0],
                                              Destination, DeliverTrap2, ORV_SNMP_MISSING_ARGUMENT};
  return channel;
}

// The messenger-service channel as data: one pop-up through SendWMSMessage.
#include "orvnotify/orvnotify_wms.h"
#include "source/outbox/Notification.hpp"

namespace {

const NotificationField kFields[] = {
    {"to", NotificationField::kText, true, 256, nullptr},
    {"from", NotificationField::kText, false, 256, nullptr},
    {"message", NotificationField::kText, true, 1600, nullptr},
};

// Claim holds back an item while an older one for the same destination is unfinished, so pop-ups
// to one receiver go out in order and other receivers do not wait.
std::string Destination(const CNotification& n) { return "popup:" + n.Text("to"); }

int Deliver(const CNotification& n, const DeliveryContext&, DeliveryOutcome*) {
  // Held in a local so that the pointer and the length passed below describe the same string.
  const std::string text = n.Text("message");
  return SendWMSMessage(n.Text("to").c_str(), n.Text("from").c_str(), text.c_str(), static_cast<unsigned>(text.size()));
}

}  // namespace

const NotificationChannel& PopupNotificationChannel() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const NotificationChannel channel = {"popup", kFields, sizeof kFields / sizeof kFields[0], Destination, Deliver,
                                              ORV_WMS_INVALID_PARAMETER};
  return channel;
}

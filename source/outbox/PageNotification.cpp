// The pager channel as data: one page through PagerNotify. A busy modem (the port held
// by another pager, no OK to the dial) is tried again later.
#include "orvnotify/orvnotify_pager.h"
#include "source/outbox/Notification.hpp"

namespace {

const NotificationField kFields[] = {
    {"port", NotificationField::kNumber, false, 255, nullptr},
    {"wait", NotificationField::kNumber, false, 300, nullptr},
    {"phone", NotificationField::kText, true, 64, nullptr},
    {"message", NotificationField::kText, false, 256, nullptr},
};

std::string Destination(const CNotification& n) { return "page:COM" + std::to_string(n.Number("port", 0) + 1); }

int Deliver(const CNotification& n, const DeliveryContext&, DeliveryOutcome*) {
  const std::string message = n.Text("message");
  return PagerNotify(n.Text("phone").c_str(), message.empty() ? nullptr : message.c_str(),
                     static_cast<unsigned>(n.Number("wait", 0)), static_cast<int>(n.Number("port", 0)));
}

}  // namespace

const NotificationChannel& PageNotificationChannel() {
  static const NotificationChannel channel = {"page", kFields, sizeof kFields / sizeof kFields[0], Destination, Deliver,
                                              ORV_PAGER_BAD_ARGUMENT};
  return channel;
}

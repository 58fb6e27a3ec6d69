// The event-log channel as data: one entry through CEventLogger, on this host (syslog)
// or on "server" (RFC 5424 over UDP).
#include "orvnotify/CEventLogger.hpp"
#include "orvnotify/orvnotify_event.h"
#include "source/outbox/Notification.hpp"

namespace {

// Turns a notification's fields into one event-log entry. The table lists the fields the channel
// knows, Deliver reads them by the same names and hands them to a logger that lives for one
// delivery, and EventNotificationChannel bundles table and functions for the caller.
const NotificationField kFields[] = {
    {"source", NotificationField::kText, false, 256, nullptr},
    {"server", NotificationField::kText, false, 256, nullptr},
    {"type", NotificationField::kChoice, false, 0, "error|warning|information|success|audit-success|audit-failure"},
    {"category", NotificationField::kNumber, false, 65535, nullptr},
    {"id", NotificationField::kNumber, false, 4294967295UL, nullptr},
    {"message", NotificationField::kText, true, 0, nullptr},
};

// The words must match the choices listed for "type" in kFields. "information" has no row because
// it is the fallback, so a word added only to kFields would also be logged as information.
int EventType(const std::string& name) {
  struct {
    const char* name;
    int type;
  } const kTypes[] = {{"error", ORV_EVENTLOG_ERROR},
                      {"warning", ORV_EVENTLOG_WARNING},
                      {"success", ORV_EVENTLOG_SUCCESS},
                      {"audit-success", ORV_EVENTLOG_AUDIT_SUCCESS},
                      {"audit-failure", ORV_EVENTLOG_AUDIT_FAILURE}};
  for (const auto& t : kTypes)
    if (name == t.name) return t.type;
  return ORV_EVENTLOG_INFORMATION;
}

std::string Destination(const CNotification& n) { return "event:" + n.Text("server", "localhost"); }

// Reports only if the source opened; otherwise the open error is the result. The outcome is left
// unfilled.
int Deliver(const CNotification& n, const DeliveryContext&, DeliveryOutcome*) {
  CEventLogger logger(n.Text("source").c_str(), n.Text("server").c_str());
  int rc = logger.OpenSource(0, 0);
  if (rc == ORV_OK)
    rc = logger.ReportEventA(EventType(n.Text("type")), static_cast<int>(n.Number("category", 0)),
                             n.Number("id", 0x0005000A), n.Text("message").c_str());
  return rc;
}

}  // namespace

const NotificationChannel& EventNotificationChannel() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const NotificationChannel channel = {"event", kFields, sizeof kFields / sizeof kFields[0], Destination, Deliver,
                                              ORV_EVENT_BAD_STRING};
  return channel;
}

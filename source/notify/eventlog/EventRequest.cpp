// The event request: one entry through CEventLogger, on this host (syslog) or on server
// (RFC 5424 over UDP 514). URLs: event:///?source=S&type=error (this host) and
// event://host/?source=S.
#include "orvnotify/CEventLogger.hpp"
#include "orvnotify/orvnotify_event.h"
#include "orvnotify/orvnotify_send.h"
#include "source/request/Request.hpp"
#include "source/request/UrlScheme.hpp"

namespace {

using K = FieldKind;

const RequestField kFields[] = {
    // name, kind, flags, fallback, max, choices, short, value, help
    {"source", K::kText, kOptional, nullptr, 256, nullptr, 0, "S", "event source (default ORVNotify)"},
    {"server", K::kText, kOptional, nullptr, 256, nullptr, 0, "HOST[:PORT]", "send to the syslog receiver on HOST instead of this machine"},
    {"type", K::kChoice, kOptional, "information", 0, "error|warning|information|success|audit-success|audit-failure", 0, "T",
     "error, warning, information (default), success,\naudit-success or audit-failure"},
    {"category", K::kNumber, kOptional, "0", 65535, nullptr, 0, "N", "category 0..65535 (default 0; 1..6 are the built-in ones)"},
    {"id", K::kNumber, kOptional, "327690", 4294967295UL, nullptr, 0, "ID", "event identifier, decimal or 0x hex (default 0x0005000A)"},
    {"body", K::kText, kOperand | kHidden, nullptr, 0, nullptr, 0, "TEXT", "the text"},
};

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

int Validate(const CRequest& r, std::string* error) {
  if (!r.Has("body")) return *error = "TEXT or - is missing", ORV_DEST_MISSING_FIELD;
  return 0;
}

std::string Destination(const CRequest& r) { return "event:" + r.Text("server", "localhost"); }

int Deliver(const CRequest& r, const DeliveryContext&, DeliveryOutcome*) {
  CEventLogger logger(r.Text("source").c_str(), r.Text("server").c_str());
  int rc = logger.OpenSource(0, 0);
  if (rc == ORV_OK)
    rc = logger.ReportEventA(EventType(r.Text("type")), static_cast<int>(r.Number("category")), r.Number("id"),
                             r.Text("body").c_str());
  return rc;
}

const RequestChannel kChannel{"event", "write an event-log entry (syslog)", kFields, FieldCount(kFields), nullptr, "body",
                              Validate, Deliver, Destination};
const RequestChannelRegistration kRegistration(kChannel);

const UrlScheme kEvent{"event", "event", "an event-log entry: this host's syslog, or RFC 5424 to host",
                       "event:///?source=billing&type=error", nullptr, nullptr, "server", nullptr, nullptr, "", nullptr};
const UrlSchemeRegistration kEventRegistration(kEvent);

}  // namespace

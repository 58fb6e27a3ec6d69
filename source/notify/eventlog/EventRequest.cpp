// The event request: one entry through CEventLogger, on this host (syslog) or on server
// (RFC 5424 over UDP 514). URLs: event:///?source=S&type=error (this host) and
// event://host/?source=S.
#include "orvnotify/CEventLogger.hpp"
#include "orvnotify/orvnotify_event.h"
#include "orvnotify/orvnotify_send.h"
#include "source/request/Request.hpp"
#include "source/notify/eventlog/SyslogPriority.hpp"
#include "source/request/UrlScheme.hpp"
#include "source/util/net/Deadline.hpp"
#include "source/util/net/TrustStore.hpp"

namespace {

using K = FieldKind;

// The fields a request may carry. The limits fit the types they end in: category stays within 16
// bits, id within 32, and 86400 seconds are 86400000 ms, which an int holds. The id fallback
// 327690 is 0x0005000A in decimal, the event ReportEventLog uses.
const RequestField kFields[] = {
    // name, kind, flags, fallback, max, choices, short, value, help
    {"source", K::kText, kOptional, nullptr, 256, nullptr, 0, "S", "event source (default ORVNotify): the identity and APP-NAME"},
    {"priority", K::kText, kOptional, nullptr, 64, nullptr, 'p', "FAC.LEVEL",
     "facility and level as logger takes them (local3.err,\ndaemon.warning; a level alone keeps facility user)"},
    {"server", K::kText, kOptional, nullptr, 256, nullptr, 0, "HOST[:PORT]", "send to the syslog receiver on HOST instead of this machine"},
    {"transport", K::kChoice, kOptional, nullptr, 0, "udp|tcp|tls", 0, "T", "udp (default), tcp or tls; port 514, or 6514 for tls"},
    {"cacert", K::kText, kFile, nullptr, 0, nullptr, 0, "FILE", "trust the CA certificates in FILE (PEM) for tls instead of\nthe system store"},
    {"cert", K::kText, kFile, nullptr, 0, nullptr, 0, "FILE", "tls: the client certificate (PEM) for a server that asks for one"},
    {"key", K::kText, kFile, nullptr, 0, nullptr, 0, "FILE", "tls: the client certificate's private key (PEM; default: in --cert)"},
    {"rfc3164", K::kFlag, kOptional, nullptr, 0, nullptr, 0, nullptr, "write the old BSD syslog format (RFC 3164) to --server"},
    {"one_record", K::kFlag, kOptional, nullptr, 0, nullptr, 0, nullptr, "send a text of several lines as one record"},
    {"type", K::kChoice, kOptional, "information", 0, "error|warning|information|success|audit-success|audit-failure", 0, "T",
     "error, warning, information (default), success,\naudit-success or audit-failure"},
    {"category", K::kNumber, kOptional, "0", 65535, nullptr, 0, "N", "category 0..65535 (default 0; 1..6 are the built-in ones)"},
    {"id", K::kNumber, kOptional, "327690", 4294967295UL, nullptr, 0, "ID", "event identifier, decimal or 0x hex (default 0x0005000A)"},
    {"timeout", K::kNumber, kNonZero, "10", 86400, nullptr, 0, "S",
     "seconds for the whole delivery to --server (connection, TLS,\nevery record), 1..86400"},
    {"severity", K::kChoice, kOptional, nullptr, 0, "info|warning|error|critical", 0, "LEVEL",
     "the notification's severity, the type and level when --type is not\ngiven: info information (info), warning "
     "warning (warning), error\nerror (err), critical error (crit); -p names the level instead"},
    {"body", K::kText, kOperand | kHidden, nullptr, 0, nullptr, 0, "TEXT", "the text"},
};

// What a notification's severity stands for when the request names no type: the event
// type, and the syslog level (RFC 5424) where the type's own would say less.
struct SeverityMapping {
  const char* severity;
  // Has to be a name EventType knows; any other would be reported as information.
  const char* type;
  int level;  // ORV_SYSLOG_DEFAULT: the type's
};
// No event type stands for critical, so it is reported as an error and told apart by its level
// alone.
const SeverityMapping kSeverities[] = {{"info", "information", ORV_SYSLOG_DEFAULT},
                                       {"warning", "warning", ORV_SYSLOG_DEFAULT},
                                       {"error", "error", ORV_SYSLOG_DEFAULT},
                                       {"critical", "error", 2}};  // crit

// Null means the severity plays no part: either a type was given, which wins, or there is no
// severity. Deliver takes the level from the same entry, so type and level agree.
const SeverityMapping* SeverityOf(const CRequest& r) {
  if (r.Has("type") || !r.Has("severity")) return nullptr;
  for (const SeverityMapping& m : kSeverities)
    if (r.Text("severity") == m.severity) return &m;
  return nullptr;
}

// Without a mapping this is the type field, whose fallback is information.
std::string TypeOf(const CRequest& r) {
  const SeverityMapping* mapped = SeverityOf(r);
  return mapped != nullptr ? mapped->type : r.Text("type");
}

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
  // The table leaves information out; it is what remains for that name and for an unknown one.
  return ORV_EVENTLOG_INFORMATION;
}

// Returns 0 or an error code. The comma expressions below set the message first and then return
// the code that follows.
int Validate(const CRequest& r, std::string* error) {
  if (!r.Has("body")) return *error = "TEXT or - is missing", ORV_DEST_MISSING_FIELD;
  // These fields shape the connection to a receiver, so they are refused for an entry on this
  // machine.
  for (const char* field : {"transport", "rfc3164", "cacert", "cert", "key"})
    if (r.Has(field) && !r.Has("server")) return *error = r.Spelling(field) + " needs " + r.Spelling("server"), ORV_DEST_BAD_FIELD;
  // UDP is used when no transport is named, so a certificate field needs tls spelled out.
  for (const char* field : {"cacert", "cert", "key"})
    if (r.Has(field) && r.Text("transport") != "tls")
      return *error = r.Spelling(field) + " needs " + r.Spelling("transport") + " tls", ORV_DEST_BAD_FIELD;
  // A certificate without a key is accepted, since its file may hold the key too.
  if (r.Has("key") && !r.Has("cert")) return *error = r.Spelling("key") + " needs " + r.Spelling("cert"), ORV_DEST_BAD_FIELD;
  eventlog::SyslogPriority priority;
  // Parsed here only to refuse a bad value early with its message; Deliver parses the text again
  // for the result.
  if (r.Has("priority") && !eventlog::ParsePriority(r.Text("priority"), &priority, error)) return ORV_DEST_BAD_FIELD;
  return 0;
}

// The records of a text: one per line, as logger(1) sends what it reads, unless asked for
// one record (the line ends then stay inside it).
std::vector<std::string> Records(const std::string& text, bool oneRecord) {
  if (oneRecord) return {text};
  std::vector<std::string> lines;
  size_t start = 0;
  // The text "a\r\n\nb\n" gives the records a, an empty one and b: empty lines inside the text
  // count, but the line end that closes the text adds no further record.
  for (;;) {
    const size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (end == std::string::npos) {
      // An empty text still gives one empty record, so each delivery reports at least once.
      if (!line.empty() || lines.empty()) lines.push_back(line);
      return lines;
    }
    lines.push_back(line);
    // After a final line end start equals the text's size, which substr accepts and answers with
    // an empty string.
    start = end + 1;
  }
}

std::string Destination(const CRequest& r) { return "event:" + r.Text("server", "localhost"); }

int Deliver(const CRequest& r, const DeliveryContext&, DeliveryOutcome*) {
  ORVEventLogOptions options;
  InitEventLogOptions(&options);
  eventlog::SyslogPriority priority;
  std::string error;
  const SeverityMapping* mapped = SeverityOf(r);
  // The severity's level comes first so that a given priority can override it below.
  if (mapped != nullptr) options.level = mapped->level;
  if (r.Has("priority") && eventlog::ParsePriority(r.Text("priority"), &priority, &error)) {
    // A negative facility means the priority named a level alone; the default facility then stays.
    if (priority.facility >= 0) options.facility = priority.facility;
    options.level = priority.level;
  }
  const std::string transport = r.Text("transport", "udp");
  options.transport = transport == "tcp" ? ORV_SYSLOG_TCP : transport == "tls" ? ORV_SYSLOG_TLS : ORV_SYSLOG_UDP;
  if (r.Flag("rfc3164")) options.format = ORV_SYSLOG_RFC3164;
  // The field is in seconds, the option in milliseconds: 10 becomes 10000.
  options.timeoutMs = static_cast<int>(r.Number("timeout") * 1000);
  // The options hold bare pointers into these strings, so they are named variables that live to
  // the end of the delivery. Pointers into the temporaries returned by Text would dangle after the
  // statement.
  const std::string certificate = r.Text("cert"), key = r.Text("key"), ca = r.Text("cacert");
  // An empty text becomes null, the value InitEventLogOptions gives a file that was not named.
  options.certFile = certificate.empty() ? nullptr : certificate.c_str();
  options.keyFile = key.empty() ? nullptr : key.c_str();
  options.caFile = ca.empty() ? nullptr : ca.c_str();
  ScopedCaFile trust(r.Text("cacert"));
  // One deadline for the whole delivery: each call of the logger gets what is left of it.
  const Deadline call = Deadline::In(options.timeoutMs);
  // Temporaries are enough here because the logger copies both names into its own buffers. An
  // empty server opens this machine.
  CEventLogger logger(r.Text("source").c_str(), r.Text("server").c_str());
  int rc = logger.SetOptions(&options);
  // Set before OpenSource, which reads the time-out when it opens.
  logger.SetTimeout(call.LeftMs());
  // Expiry is tested on its own because a time-out of 0 means no limit to the logger: with nothing
  // left, the open could otherwise wait without bound.
  if (rc == ORV_OK) rc = call.Expired() ? ORV_EVENT_TIMEOUT : logger.OpenSource(0, 0);
  for (const std::string& record : Records(r.Text("body"), r.Flag("one_record"))) {
    // The first failure ends the delivery and becomes its result; records already sent are not
    // taken back.
    if (rc != ORV_OK) break;
    if (call.Expired()) return ORV_EVENT_TIMEOUT;
    // Renewed for each record: if the open and the first record used 4 of 10 seconds, the second
    // gets about 6.
    logger.SetTimeout(call.LeftMs());
    rc = logger.ReportEventA(EventType(TypeOf(r)), static_cast<int>(r.Number("category")), r.Number("id"),
                             record.c_str());
  }
  return rc;
}

// The server's port rides with its name ("host:port"), as the event logger takes it.
int ParseEventUrl(const UrlScheme& scheme, const DestinationUrl& url, const std::string& text, CRequest* out,
                  std::string* error) {
  // The shape parser gets a copy without the port, so that it fills in the host alone; the port is
  // joined to it afterwards.
  DestinationUrl portless = url;
  portless.port = 0;
  if (int rc = ParseShapedUrl(scheme, portless, text, out, error)) return rc;
  // Nothing to join: without a port the host stands as parsed, and without a host the event goes
  // to this machine.
  if (url.port == 0 || url.host.empty()) return 0;
  // Brackets keep the port apart from an IPv6 address: ::1 with port 6514 becomes [::1]:6514.
  const std::string host = url.ipv6 ? "[" + url.host + "]" : url.host;
  // Drops the bare host stored by the shape parser before the joined form takes its place.
  out->Clear("server");
  return out->Set("server", host + ":" + std::to_string(url.port), error);
}

std::string FormatEventUrl(const UrlScheme& scheme, const CRequest& request, bool withSecrets,
                           std::vector<std::string>* written) {
  std::string url = FormatShapedUrl(scheme, request, withSecrets, written);
  // "host:port" and "[v6]:port" are the URL's authority as they stand (the shape took the
  // text for an IPv6 literal and bracketed it).
  const std::string server = request.Text("server");
  // A single colon outside brackets separates a port, as in logs:6514. Several colons, as in ::1,
  // are an IPv6 address, which keeps the brackets the shape gave it.
  const bool withPort = (server[0] == '[' && server.find("]:") != std::string::npos) ||
                        (server[0] != '[' && server.find(':') != std::string::npos && server.find(':') == server.rfind(':'));
  const std::string bracketed = "event://[" + server + "]/";
  if (withPort && url.compare(0, bracketed.size(), bracketed) == 0)
    url = "event://" + server + "/" + url.substr(bracketed.size());
  return url;
}

const RequestChannel kChannel{"event", "write an event-log entry (syslog)", kFields, FieldCount(kFields), nullptr, "body",
                              Validate, Deliver, Destination};
// Registers the channel while the program loads. It must stand below kChannel, since objects in
// one source file are initialised from top to bottom.
const RequestChannelRegistration kRegistration(kChannel);

// The URL's host fills the server field, and the two functions at the end take over parsing and
// formatting so that a port survives the way there and back.
const UrlScheme kEvent{"event", "event", "an event-log entry: this host's log, or RFC 5424 syslog to host[:port]",
                       "event://logs.example.test:6514/?source=billing&type=error&transport=tls", nullptr, nullptr,
                       "server", nullptr, nullptr, "", nullptr, ParseEventUrl, FormatEventUrl};
const UrlSchemeRegistration kEventRegistration(kEvent);

}  // namespace

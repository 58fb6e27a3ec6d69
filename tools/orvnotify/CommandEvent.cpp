// orvnotify event: registers or removes an event source, or reports one event.
#include <string>

#include "Command.hpp"
#include "Invocation.hpp"
#include "HostPort.hpp"
#include "orvnotify/CEventLogger.hpp"
#include "source/notify/eventlog/SyslogPriority.hpp"
#include "source/platform/RegistryRoot.hpp"

namespace {

// Names match exactly and in lower case, so "Error" falls through to the throw. A new event type
// needs a row here and its name in the --type help text below.
int ParseType(const std::string& name) {
  static const struct {
    const char* name;
    int type;
  } kTypes[] = {{"error", ORV_EVENTLOG_ERROR},
                {"warning", ORV_EVENTLOG_WARNING},
                {"information", ORV_EVENTLOG_INFORMATION},
                {"success", ORV_EVENTLOG_SUCCESS},
                {"audit-success", ORV_EVENTLOG_AUDIT_SUCCESS},
                {"audit-failure", ORV_EVENTLOG_AUDIT_FAILURE}};
  for (const auto& t : kTypes)
    if (name == t.name) return t.type;
  throw cli::UsageError("unknown --type '" + name + "'");
}

// Returns the constant that SyslogOptions stores in options.transport. A usage error here ends the
// command with status 2.
int ParseTransport(const std::string& name) {
  if (name == "udp") return ORV_SYSLOG_UDP;
  if (name == "tcp") return ORV_SYSLOG_TCP;
  if (name == "tls") return ORV_SYSLOG_TLS;
  throw cli::UsageError("--transport takes udp, tcp or tls, not '" + name + "'");
}

// -p, --transport, --rfc3164, --cert, --key and --timeout as the library's options (the
// file names point into certificate and key).
ORVEventLogOptions SyslogOptions(cli::Invocation& call, std::string* certificate, std::string* key) {
  const cli::Args& args = call.Options();
  ORVEventLogOptions options;
  // The defaults go in first; each step below overwrites a field when its option was given, except
  // the file names and the timeout, which are set on every call.
  InitEventLogOptions(&options);
  if (args.Has("priority")) {
    eventlog::SyslogPriority priority;
    std::string error;
    if (!eventlog::ParsePriority(args.Get("priority"), &priority, &error)) throw cli::UsageError(error);
    // A negative facility means that --priority named a level alone. "daemon.warning" sets both
    // fields, while "err" sets the level and leaves the default facility in place.
    if (priority.facility >= 0) options.facility = priority.facility;
    options.level = priority.level;
  }
  // An empty --server counts as none, so --server "" together with --transport is refused by the
  // loop below.
  bool remote = !args.Get("server").empty();
  for (const char* option : {"transport", "rfc3164", "cacert", "cert", "key"})
    if (args.Has(option) && !remote) throw cli::UsageError(std::string("--") + option + " needs --server");
  // Must come before the next loop, which compares options.transport: --cert without --transport
  // is judged against the default that InitEventLogOptions set.
  if (args.Has("transport")) options.transport = ParseTransport(args.Get("transport"));
  for (const char* option : {"cacert", "cert", "key"})
    if (args.Has(option) && options.transport != ORV_SYSLOG_TLS)
      throw cli::UsageError(std::string("--") + option + " needs --transport tls");
  if (args.Has("key") && !args.Has("cert")) throw cli::UsageError("--key needs --cert");
  if (args.Has("rfc3164")) options.format = ORV_SYSLOG_RFC3164;
  // The parsed result is dropped; the call is here to check the text. RunEvent hands the same
  // unparsed text to the logger.
  if (remote) cli::ParseHostPort(args.Get("server"), "--server");
  call.TrustCertificates(args);
  // The contents are dropped as well. Reading the files here reports an unreadable one before the
  // logger is made, and the library later gets the names.
  for (const char* option : {"cert", "key"})
    if (args.Has(option)) call.FileContents(args.Get(option));  // UsageError "cannot read FILE"
  *certificate = args.Get("cert");
  *key = args.Get("key");
  // The strings are assigned before c_str() is taken, because a later assignment could move their
  // buffers. They belong to the caller and must stay alive and unchanged while the options are in
  // use. Null stands for an option that was not given.
  options.certFile = certificate->empty() ? nullptr : certificate->c_str();
  options.keyFile = key->empty() ? nullptr : key->c_str();
  options.timeoutMs = call.TimeoutSeconds() * 1000;
  return options;
}

// The records of a text: one per line, as logger(1) sends what it reads, unless asked for
// one record (the line ends then stay inside it).
std::vector<std::string> Records(const std::string& text, bool oneRecord) {
  if (oneRecord) return {text};
  std::vector<std::string> lines;
  size_t start = 0;
  // Each turn cuts one line at the next newline. "a\r\n\nb\n" gives "a", "" and "b": a blank line
  // in the middle is a record of its own, and the empty rest after the last newline is not.
  for (;;) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (end == std::string::npos) {
      // The rest after the last newline is kept if it holds text or if nothing came before it, so
      // an empty text still yields one empty record and the result is never an empty list.
      if (!line.empty() || lines.empty()) lines.push_back(line);
      return lines;
    }
    lines.push_back(line);
    start = end + 1;
  }
}

// Tells Finish which library call produced the code, since ORV_EVENT_REGISTRY calls for different
// advice after each.
enum class Step { kCreate, kRemove, kReport };

// The failure line, then what to do about it: the registry's directory and, where a
// registration is the cause, --create-source.
int Finish(cli::Invocation& call, int rc, Step step, const std::string& source) {
  // Runs first so that the failure line is printed ahead of the notes. The notes leave the exit
  // status as it is.
  int status = call.Finish(rc);
  const std::string name = "'" + (source.empty() ? std::string("ORVNotify") : source) + "'";
  const std::string dir = RegistryRootDirectory();
  if (rc == ORV_EVENT_REGISTRY && step == Step::kCreate)
    call.Note("the registry under " + dir + " cannot be written (ORVNOTIFY_REGISTRY_DIR names another)");
  else if (rc == ORV_EVENT_REGISTRY && step == Step::kRemove)
    call.Note("no source " + name + " is registered under " + dir + ", or that registry cannot be written");
  else if (rc == ORV_EVENT_REGISTRY)
    call.Note("the registration of " + name + " under " + dir +
              " cannot be read; register it again with --create-source");
  else if (rc == ORV_EVENT_MESSAGE_FILE)
    call.Note("the message file registered for " + name + " is gone; register it again with --create-source");
  return status;
}

int RunEvent(cli::Invocation& call) {
  const cli::Args& args = call.Options();
  std::string source = args.Get("source");
  int type = args.Has("type") ? ParseType(args.Get("type")) : ORV_EVENTLOG_INFORMATION;
  unsigned long category = args.Number("category", 0, 0, 65535);
  // The upper bound is the full 32-bit range. Hex and decimal are both read, so 0x0005000A and
  // 327690 name the same event.
  unsigned long eventId = args.Number("id", 0x0005000A, 0, 0xFFFFFFFFul);
  bool create = args.Has("create-source"), remove = args.Has("remove-source");
  if (create && remove) throw cli::UsageError("--create-source and --remove-source exclude each other");
  const std::vector<std::string>& operands = args.Operands();
  if (operands.size() > 1) throw cli::UsageError("one TEXT (or -) at most");
  // The text is optional with --create-source or --remove-source, which can stand alone or be
  // followed by a report in the same run.
  if (operands.empty() && !create && !remove) throw cli::UsageError("TEXT or - is missing");

  if (create) {
    int rc = CEventLogger::CreateSource(source.c_str(), nullptr, 0);
    // A failure ends the command here, and so does success without a text. With a text, control
    // goes on to the report under the source just registered.
    if (rc != ORV_OK || operands.empty()) return Finish(call, rc, Step::kCreate, source);
  }
  if (remove) {
    int rc = CEventLogger::RemoveSource(source.empty() ? "ORVNotify" : source.c_str());
    // The same two ways out as after --create-source. Past this point there is one operand, so
    // operands[0] below is valid.
    if (rc != ORV_OK || operands.empty()) return Finish(call, rc, Step::kRemove, source);
  }

  // Declared here because options keeps pointers into both strings; they have to outlive the
  // logger calls below.
  std::string certificate, key;
  ORVEventLogOptions options = SyslogOptions(call, &certificate, &key);
  std::string text = call.Message(operands[0]);
  // A line read from standard input ends with its newline, which is not part of the text.
  if (operands[0] == "-" && !text.empty() && text.back() == '\n') {
    // One line end is removed, LF or CR LF. This shows with --one-record, where the newline would
    // otherwise be sent inside the record: "disk full\r\n" becomes "disk full".
    text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
  }
  CEventLogger logger(source.c_str(), args.Get("server").c_str());
  // The options are set before the source is opened, and rc carries the first failure through: if
  // SetOptions fails, OpenSource is skipped and the loop stops at its first turn.
  int rc = logger.SetOptions(&options);
  if (rc == ORV_OK) rc = logger.OpenSource(0, 0);
  for (const std::string& record : Records(text, args.Has("one-record"))) {
    if (rc != ORV_OK) break;
    // Sending stops at the first record that fails. The records before it have already been
    // reported, and the exit status tells of the failure alone.
    rc = logger.ReportEventA(type, static_cast<int>(category), eventId, record.c_str());
  }
  return Finish(call, rc, Step::kReport, source);
}

// The 10 near the end is the default --timeout in seconds, which SyslogOptions turns into 10000
// ms.
const cli::Command kCommand{
    "event",
    "write an event-log entry (syslog)",
    "[options] TEXT|-\n       orvnotify event [--source S] --create-source | --remove-source",
    "Reports one event under an event source: on this machine into the journal (its\n"
    "native protocol) when its socket is there, else through syslog(3); with --server as\n"
    "RFC 5424 syslog (structured data orvnotify@PEN with category, id and source) over\n"
    "UDP, TCP or TLS. A text of several lines is one record per line, as logger sends\n"
    "it, unless --one-record. The event type gives the level unless -p names one; the\n"
    "facility is user unless -p names one. A source needs no registration: the report\n"
    "goes out under its name. Registrations live under ORVNOTIFY_REGISTRY_DIR, else\n"
    "/var/lib/orvnotify/registry for root and $XDG_STATE_HOME/orvnotify/registry\n"
    "(~/.local/state/orvnotify/registry) for anyone else.\n",
    {{"source", 0, "S", "event source (default ORVNotify): the identity and APP-NAME"},
     {"priority", 'p', "FAC.LEVEL", "facility and level as logger takes them (local3.err,\n"
                                    "daemon.warning; a level alone keeps facility user)"},
     {"server", 0, "HOST[:PORT]", "send to the syslog receiver on HOST instead of this machine"},
     {"transport", 0, "T", "udp (default), tcp or tls; port 514, or 6514 for tls"},
     {"cacert", 0, "FILE", "trust the CA certificates in FILE (PEM) for tls instead of\nthe system store"},
     {"cert", 0, "FILE", "tls: the client certificate (PEM) for a server that asks for one"},
     {"key", 0, "FILE", "tls: the client certificate's private key (PEM; default: in --cert)"},
     {"rfc3164", 0, nullptr, "write the old BSD syslog format (RFC 3164) to --server"},
     {"one-record", 0, nullptr, "send a text of several lines as one record"},
     {"type", 0, "T", "error, warning, information (default), success,\naudit-success or audit-failure"},
     {"category", 0, "N", "category 0..65535 (default 0; 1..6 are the built-in ones)"},
     {"id", 0, "ID", "event identifier, decimal or 0x hex (default 0x0005000A)"},
     {"create-source", 0, nullptr, "register the source with the library's own message file"},
     {"remove-source", 0, nullptr, "remove the source's registration"}},
    10,
    RunEvent};
// Has to stay below kCommand: objects in one file are constructed in the order they are written,
// and the registry holds pointers to the commands, so kCommand must live as long as the program.
const cli::Registration kRegistration(kCommand);

}  // namespace

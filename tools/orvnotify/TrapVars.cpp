#include "TrapVars.hpp"

#include <unistd.h>

#include <cstring>

#include "Invocation.hpp"
#include "TrapOptions.hpp"

namespace cli {

namespace {

// What each type letter takes, for the message that refuses a value.
const char* Expected(char type) {
  switch (type) {
    case 'i': return "i takes an INTEGER -2147483648..2147483647";
    case 'u': return "u takes an Unsigned32 0..4294967295";
    case 'c': return "c takes a Counter32 0..4294967295";
    case 't': return "t takes TimeTicks 0..4294967295";
    case 'a': return "a takes an IPv4 address";
    case 'o': return "o takes an OBJECT IDENTIFIER (dotted numbers)";
    case 'x': return "x takes hex pairs (0a1b or '0A 1B')";
    case 'd': return "d takes decimal bytes 0..255 ('10 27')";
    case 'b': return "b takes bit numbers 0..65535 ('0 3 9')";
    default: return "the types are i u c s x d n o t a b";
  }
}

const struct {
  const char* name;
  int level;
} kSeverities[] = {{"emergency", 0}, {"alert", 1},   {"critical", 2}, {"error", 3},
                   {"warning", 4},   {"notice", 5},  {"info", 6},     {"debug", 7}};

int Severity(const std::string& name) {
  for (const auto& s : kSeverities)
    if (name == s.name) return s.level;
  throw UsageError("--severity takes emergency, alert, critical, error, warning, notice, info or debug, not '" +
                   name + "'");
}

std::string HostName() {
  char name[256] = {0};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

}  // namespace

bool TrapVars::Wanted(const Args& args) {
  for (const char* option : {"var", "trap-oid", "generic", "typed", "severity", "source", "event-id"})
    if (args.Has(option)) return true;
  return false;
}

TrapVars::TrapVars(const Args& args) {
  for (const std::string& value : args.All("var")) {
    // "OID TYPE VALUE": the value is all after the second space, spaces and all.
    size_t first = value.find(' ');
    size_t second = first == std::string::npos ? first : value.find(' ', first + 1);
    Triple t{value.substr(0, first), first == std::string::npos ? "" : value.substr(first + 1, second - first - 1),
             second == std::string::npos ? "" : value.substr(second + 1)};
    const std::string shown = "--var " + t.oid + " " + t.type + " '" + t.value + "'";
    ORV_SnmpVarBind var{t.oid.c_str(), t.type.size() == 1 ? t.type[0] : '\0', t.value.c_str()};
    switch (CheckSNMPVarBind(&var)) {
      case ORV_OK: break;
      case ORV_SNMP_BAD_VAR_OID: throw UsageError(shown + ": '" + t.oid + "' is not an OBJECT IDENTIFIER");
      case ORV_SNMP_BAD_VAR_TYPE: throw UsageError(shown + ": unknown type '" + t.type + "'; " + Expected('?'));
      default: throw UsageError(shown + ": " + Expected(var.type));
    }
    m_triples.push_back(std::move(t));
  }
  Refresh();
  if ((args.Has("severity") || args.Has("source") || args.Has("event-id")) && !args.Has("typed"))
    throw UsageError("--severity, --source and --event-id need --typed");
}

void TrapVars::AddTextLines(const std::string& oid, const std::string& text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    m_triples.push_back({oid, "s", line});
    if (end == std::string::npos) break;
    start = end + 1;
  }
  Refresh();
}

void TrapVars::Refresh() {
  m_vars.clear();
  for (const Triple& t : m_triples) m_vars.push_back({t.oid.c_str(), t.type[0], t.value.c_str()});
}

std::string VarsTrapOid(const Args& args) {
  if (args.Has("typed")) {
    if (args.Has("trap-oid")) throw UsageError("--typed sends the MIB's notification: no --trap-oid");
    return "";
  }
  if (args.Has("trap-oid")) return args.Get("trap-oid");
  std::string enterprise = args.Get("enterprise", ".1.3.6.1.4.1.5931");
  return enterprise + "." + TrapSuffix(args);
}

std::string OptionalText(Invocation& call) {
  const Args& args = call.Options();
  if (args.Operands().size() > 1) throw UsageError("one TEXT (or -) at most");
  return args.Operands().empty() ? std::string() : call.Message(args.Operands()[0]);
}

TypedNotification::TypedNotification(Invocation& call)
    : vars(call.Options()), trapOid(VarsTrapOid(call.Options())), text(OptionalText(call)) {
  if (!call.Options().Has("typed")) vars.AddTextLines(trapOid, text);
}

int SendTrapVars(Invocation& call, ORV_SnmpNotification* n, TrapVars* vars, const std::string& text) {
  const Args& args = call.Options();
  n->vars = vars->Data();
  n->varCount = vars->Count();
  if (!args.Has("typed")) return SendSNMPNotification(n);
  size_t newline = text.find('\n');
  std::string title = text.substr(0, newline);
  if (!title.empty() && title.back() == '\r') title.pop_back();
  std::string body = newline == std::string::npos ? "" : text.substr(newline + 1);
  std::string source = args.Has("source") ? args.Get("source") : HostName();
  ORV_SnmpTypedEvent event{title.c_str(), body.c_str(), args.Has("severity") ? Severity(args.Get("severity")) : 6,
                           source.c_str(), args.Number("event-id", 0, 0, 0xFFFFFFFFul)};
  return SendSNMPTypedEvent(n, &event);
}

}  // namespace cli

/*
 * Turns a request with typed bindings into the library's C structures and sends it as a
 * notification or as a typed event. ValidateTypedTrap splits each var and lets the library check
 * it; DeliverTypedTrap splits them again without checking, so validation has to come first. The
 * text and severity become further bindings, or the event's own parts with typed. The structures
 * only point into strings that DeliverTypedTrap holds until the send returns. The two timeout
 * functions also serve the plain traps, and no state is kept between calls.
 */
#include "source/notify/snmp/TrapTypedRequest.hpp"

#include <unistd.h>

#include <vector>

#include "frame/EnterpriseNumber.hpp"
#include "orvnotify/orvnotify_send.h"
#include "source/request/Request.hpp"

namespace snmp {

namespace {

// The v1 default, one arc below kEnterprise; for 2c and 3 the suffix brings the 141 itself.
const char kV1Enterprise[] = ".1.3.6.1.4.1.5931.141";
const char kEnterprise[] = ".1.3.6.1.4.1.5931";
constexpr int kInfo = 6;

// The position is the level, so the order must not change: "emergency" is 0, "info" 6, equal to
// kInfo.
const char* const kSeverities[] = {"emergency", "alert", "critical", "error", "warning", "notice", "info", "debug"};

int SeverityLevel(const std::string& name) {
  for (int level = 0; level < 8; ++level)
    if (name == kSeverities[level]) return level;
  return kInfo;
}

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

// Owns the strings that the library's binding structures later point into.
struct Triple {
  std::string oid, type, value;
};

// "OID TYPE VALUE": the value is all after the second space, spaces and all.
Triple Split(const std::string& item) {
  const size_t first = item.find(' ');
  const size_t second = first == std::string::npos ? first : item.find(' ', first + 1);
  return {item.substr(0, first), first == std::string::npos ? "" : item.substr(first + 1, second - first - 1),
          second == std::string::npos ? "" : item.substr(second + 1)};
}

// The texts, one line each (a title, a body).
std::string Text(const CRequest& r) {
  std::string text;
  for (const std::string& item : r.List("body")) text += (text.empty() ? "" : "\n") + item;
  return text;
}

// Adds one string binding per line, all under the same OID. "a\n\nb" gives "a", "" and "b"; a
// final newline adds no empty binding, and an empty text adds none at all.
void AddLines(const std::string& oid, const std::string& text, std::vector<Triple>* out) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out->push_back({oid, "s", line});
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

// Empty for a typed event; otherwise trap_oid wins over enterprise and suffix. With the default
// enterprise, specific 7 gives .1.3.6.1.4.1.5931.141.0.7.
std::string TrapOid(const CRequest& r) {
  if (r.Flag("typed")) return "";
  if (r.Has("trap_oid")) return r.Text("trap_oid");
  const std::string suffix =
      r.Has("suffix") ? r.Text("suffix") : "141.0." + std::to_string(static_cast<int>(r.Number("specific")));
  return r.Text("enterprise", kEnterprise) + "." + suffix;
}

std::string HostName() {
  // The zeroed last byte is never offered to gethostname, so the name stays terminated even when
  // it is cut short.
  char name[256] = {0};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

// orvNotifySeverity.0 of ORVNOTIFY-MIB: INTEGER, the syslog level plus one.
Triple SeverityBinding(const std::string& name) {
  return {"1.3.6.1.4.1." + std::to_string(orv::kEnterpriseNumber) + ".1.3.0", "i", std::to_string(SeverityLevel(name) + 1)};
}

}  // namespace

// The table's limit of 86400 seconds gives 86400000 ms, which fits an int.
int CallTimeoutMs(const CRequest& r) { return static_cast<int>(r.Number("timeout") * 1000); }

int AttemptTimeoutMs(const CRequest& r) {
  // The first send counts too, which also keeps the divisor above zero.
  const int attempts = static_cast<int>(r.Number("retries")) + 1;
  const int share = CallTimeoutMs(r) / attempts;
  return share > 0 ? share : 1;
}

bool WantsTypedTrap(const CRequest& r) {
  // Any one of these fields takes the request off the plain path.
  for (const char* field : {"var", "trap_oid", "generic", "typed", "severity", "source", "event_id"})
    if (r.Has(field)) return true;
  return r.Text("version") == "1" && r.Has("enterprise");
}

int ValidateTypedTrap(const CRequest& r, std::string* error) {
  for (const std::string& item : r.List("var")) {
    const Triple t = Split(item);
    const std::string shown = r.Spelling("var") + " " + t.oid + " " + t.type + " '" + t.value + "'";
    // A type longer than one letter becomes '\0', so that "int" is not taken for i. var points
    // into t and is valid only within this pass of the loop.
    const ORV_SnmpVarBind var{t.oid.c_str(), t.type.size() == 1 ? t.type[0] : '\0', t.value.c_str()};
    switch (CheckSNMPVarBind(&var)) {
      case ORV_OK: break;
      case ORV_SNMP_BAD_VAR_OID: return *error = shown + ": '" + t.oid + "' is not an OBJECT IDENTIFIER", ORV_DEST_BAD_FIELD;
      // '?' is no type letter, so Expected falls to its default, the list of types.
      case ORV_SNMP_BAD_VAR_TYPE: return *error = shown + ": unknown type '" + t.type + "'; " + Expected('?'), ORV_DEST_BAD_FIELD;
      default: return *error = shown + ": " + Expected(var.type), ORV_DEST_BAD_FIELD;
    }
  }
  if ((r.Has("source") || r.Has("event_id")) && !r.Flag("typed"))
    return *error = r.Spelling("source") + " and " + r.Spelling("event_id") + " need " + r.Spelling("typed"),
           ORV_DEST_BAD_FIELD;
  if (r.Flag("typed") && (r.Has("trap_oid") || r.Has("generic") || (r.Text("version") == "1" && r.Has("enterprise"))))
    return *error = r.Spelling("typed") + " sends the MIB's notification: no " + r.Spelling("trap_oid") + ", " +
                    r.Spelling("enterprise") + " or " + r.Spelling("generic"),
           ORV_DEST_BAD_FIELD;
  if (r.Has("trap_oid") && r.Text("version") == "1")
    return *error = r.Spelling("trap_oid") + " needs " + r.Spelling("version") + " 2c or 3", ORV_DEST_BAD_FIELD;
  return 0;
}

int DeliverTypedTrap(const CRequest& r, const std::string& to, const ORV_SnmpUser* user) {
  const std::string version = r.Text("version"), community = r.Text("community"), text = Text(r);
  const std::string enterprise = r.Text("enterprise", kV1Enterprise), trapOid = TrapOid(r);
  std::vector<Triple> triples;
  for (const std::string& item : r.List("var")) triples.push_back(Split(item));
  // The order of bindings is fixed here: the vars, then the text's lines, then the severity.
  if (!r.Flag("typed")) AddLines(version == "1" ? enterprise : trapOid, text, &triples);
  if (!r.Flag("typed") && r.Has("severity")) triples.push_back(SeverityBinding(r.Text("severity")));
  std::vector<ORV_SnmpVarBind> vars;
  vars.reserve(triples.size());
  // Pointers are taken only now that triples is complete: a later push_back could move the strings
  // and leave them dangling.
  for (const Triple& t : triples) vars.push_back({t.oid.c_str(), t.type.empty() ? '\0' : t.type[0], t.value.c_str()});
  ORV_SnmpNotification n{};
  n.destination = to.c_str();
  n.version = version == "1" ? 1 : version == "2c" ? 2 : 3;
  n.inform = r.Flag("inform") ? 1 : 0;
  n.community = community.c_str();
  n.user = user;
  n.trapOid = trapOid.c_str();
  n.enterprise = enterprise.c_str();
  n.genericTrap = static_cast<int>(r.Number("generic", 6));
  n.specificTrap = r.Number("specific");
  n.vars = vars.data();
  n.varCount = static_cast<unsigned>(vars.size());
  n.retries = static_cast<int>(r.Number("retries"));
  n.timeoutMs = AttemptTimeoutMs(r);
  if (!r.Flag("typed")) return SendSNMPNotificationWithin(&n, CallTimeoutMs(r));
  // Typed event: "Disk full\nsda1\n90%" gives the title "Disk full" and the body "sda1\n90%".
  // Without a newline the whole text is the title and the body is empty.
  const size_t newline = text.find('\n');
  std::string title = text.substr(0, newline);
  if (!title.empty() && title.back() == '\r') title.pop_back();
  const std::string body = newline == std::string::npos ? "" : text.substr(newline + 1);
  const std::string source = r.Has("source") ? r.Text("source") : HostName();
  const ORV_SnmpTypedEvent event{title.c_str(), body.c_str(), SeverityLevel(r.Text("severity", "info")), source.c_str(),
                                 r.Number("event_id")};
  return SendSNMPTypedEventWithin(&n, &event, CallTimeoutMs(r));
}

}  // namespace snmp

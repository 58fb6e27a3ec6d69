#include "TrapVars.hpp"

#include <string>

#include "orvnotify/orvnotify_snmp.h"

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

}  // namespace

bool TrapVars::Wanted(const Args& args) {
  for (const char* option : {"var", "trap-oid", "generic", "typed", "source", "event-id"})
    if (args.Has(option)) return true;
  return false;
}

TrapVars::TrapVars(const Args& args) {
  for (const std::string& value : args.All("var")) {
    // "OID TYPE VALUE": the value is all after the second space, spaces and all.
    const size_t first = value.find(' ');
    const size_t second = first == std::string::npos ? first : value.find(' ', first + 1);
    const std::string oid = value.substr(0, first);
    const std::string type = first == std::string::npos ? "" : value.substr(first + 1, second - first - 1);
    const std::string text = second == std::string::npos ? "" : value.substr(second + 1);
    const ORV_SnmpVarBind var{oid.c_str(), type.size() == 1 ? type[0] : '\0', text.c_str()};
    const int rc = CheckSNMPVarBind(&var);
    if (rc == ORV_OK) continue;
    std::string shown = "--var ";
    shown += oid;
    shown += ' ';
    shown += type;
    shown += " '";
    shown += text;
    shown += "': ";
    if (rc == ORV_SNMP_BAD_VAR_OID) {
      shown += "'";
      shown += oid;
      shown += "' is not an OBJECT IDENTIFIER";
    } else if (rc == ORV_SNMP_BAD_VAR_TYPE) {
      shown += "unknown type '";
      shown += type;
      shown += "'; ";
      shown += Expected('?');
    } else {
      shown += Expected(var.type);
    }
    throw UsageError(shown);
  }
  if ((args.Has("source") || args.Has("event-id")) && !args.Has("typed"))
    throw UsageError("--source and --event-id need --typed");
}

}  // namespace cli

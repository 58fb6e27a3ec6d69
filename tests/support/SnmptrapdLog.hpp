// Reading what the snmptrapd peer (tests/peers/snmptrapd.sh) logged: one line per trap,
// TRAP|v=..|c=..|e=..|a=..|g=..|s=..|b=binding;;binding...
#pragma once

#include <map>
#include <string>
#include <vector>

namespace orvtest {

struct LoggedTrap {
  std::map<std::string, std::string> fields;  // v, c, e, a, g, s
  std::vector<std::string> bindings;          // ".1.3.6 = STRING: \"text\""
};

std::vector<LoggedTrap> LoggedTraps();

// The first logged trap with a binding that contains marker, waiting up to waitMs for it.
bool FindLoggedTrap(const std::string& marker, LoggedTrap* found, int waitMs = 5000);

// True once the log holds text anywhere, waiting up to 5 s for it.
bool SnmptrapdLogged(const std::string& text);

// A text binding as snmptrapd shows it.
std::string LoggedTextBinding(const std::string& name, const std::string& text);

}  // namespace orvtest

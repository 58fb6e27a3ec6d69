/*
 * Turns the snmptrapd peer's log into structs that tests can search. LoggedTraps reads and splits
 * the whole file anew at each call. FindLoggedTrap and SnmptrapdLogged read it again on every
 * poll, so lines written while they wait are seen and nothing is cached between calls.
 */
#include "support/SnmptrapdLog.hpp"

#include <chrono>
#include <sstream>

#include "support/TestEnv.hpp"

namespace orvtest {

std::vector<LoggedTrap> LoggedTraps() {
  std::vector<LoggedTrap> traps;
  std::istringstream log(ReadFile(PeerValue("snmptrapd", "log")));
  std::string line;
  while (std::getline(log, line)) {
    if (line.rfind("TRAP|", 0) != 0) continue;
    LoggedTrap trap;
    // The bindings are cut off before the head is split on '|', so a '|' inside a binding is not
    // taken for a field separator. "TRAP|v=1|c=public|b=x" has b at 17, which leaves the 12
    // characters "v=1|c=public".
    size_t b = line.find("|b=");
    std::istringstream head(line.substr(5, b == std::string::npos ? std::string::npos : b - 5));
    std::string field;
    while (std::getline(head, field, '|')) {
      size_t eq = field.find('=');
      if (eq != std::string::npos) trap.fields[field.substr(0, eq)] = field.substr(eq + 1);
    }
    if (b != std::string::npos) {
      std::string rest = line.substr(b + 3);
      // Empty pieces are dropped: "x;;y" and "x;;;;y" both give x and y. The last piece has no
      // ";;" after it and ends at the end of the line.
      for (size_t at = 0; at <= rest.size();) {
        size_t sep = rest.find(";;", at);
        if (sep == std::string::npos) sep = rest.size();
        if (sep > at) trap.bindings.push_back(rest.substr(at, sep - at));
        at = sep + 2;
      }
    }
    traps.push_back(trap);
  }
  return traps;
}

bool FindLoggedTrap(const std::string& marker, LoggedTrap* found, int waitMs) {
  return WaitUntil(
      [&] {
        // *found is written only on a match; after a timeout it keeps what the caller had in it.
        for (const LoggedTrap& t : LoggedTraps())
          for (const std::string& b : t.bindings)
            if (b.find(marker) != std::string::npos) {
              *found = t;
              return true;
            }
        return false;
      },
      std::chrono::milliseconds(waitMs));
}

bool SnmptrapdLogged(const std::string& text) {
  return WaitUntil([&] { return ReadFile(PeerValue("snmptrapd", "log")).find(text) != std::string::npos; },
                   std::chrono::seconds(5));
}

std::string LoggedTextBinding(const std::string& name, const std::string& text) {
  return name + " = STRING: \"" + text + "\"";
}

}  // namespace orvtest

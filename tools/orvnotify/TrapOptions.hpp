// What orvnotify trap, trap2, trap3 and inform share: their common options and the destination.
#pragma once

#include <string>
#include <vector>

#include "Options.hpp"

namespace cli {

// --to, --port, --community and --specific.
std::vector<Option> TrapOptionTable();

// --specific, --suffix, --enterprise: the trap OID of trap2, trap3 and inform.
std::vector<Option> TrapOidOptionTable();
// The suffix of --suffix S or of --specific N (141.0.N); UsageError unless one is given.
std::string TrapSuffix(const Args& args);

// The host of --to HOST[:PORT]; the port (":PORT", --port, else a valid
// ORVNOTIFY_SNMP_TRAP_PORT, else 162) is handed to the library through
// ORVNOTIFY_SNMP_TRAP_PORT. UsageError for a missing --to or a bad port.
std::string TrapDestination(const Args& args);

}  // namespace cli

// What orvnotify trap and trap2 share: their common options and the destination.
#pragma once

#include <string>
#include <vector>

#include "Options.hpp"

namespace cli {

// --to, --port, --community and --specific.
std::vector<Option> TrapOptionTable();

// The host of --to HOST[:PORT]; the port (":PORT", --port, else a valid
// ORVNOTIFY_SNMP_TRAP_PORT, else 162) is handed to the library through
// ORVNOTIFY_SNMP_TRAP_PORT. UsageError for a missing --to or a bad port.
std::string TrapDestination(const Args& args);

}  // namespace cli

/*
 * Derives the destination and the trap OID suffix from options that the trap commands share. The
 * host is returned, but the port travels through a process-wide environment variable, so
 * TrapDestination has to run before the library reads it.
 */
#include "TrapOptions.hpp"

#include <cstdlib>

#include "Cli.hpp"
#include "HostPort.hpp"

namespace cli {

namespace {
const char kPortVariable[] = "ORVNOTIFY_SNMP_TRAP_PORT";
}

std::vector<Option> TrapOptionTable() {
  return {{"to", 't', "HOST[:PORT]", "the management station (name, IPv4, IPv6 or [IPV6]:PORT)"},
          {"port", 'p', "PORT", "UDP port (default 162, or ORVNOTIFY_SNMP_TRAP_PORT)"},
          {"community", 'c', "C", "community string (default public)"}};
}

std::vector<Option> TrapOidOptionTable() {
  return {{"specific", 0, "N", "suffix 141.0.N (N a signed 32-bit number)"},
          {"suffix", 0, "S", "suffix S, dotted numbers (for example 141.0.7)"},
          {"enterprise", 0, "OID", "enterprise (default .1.3.6.1.4.1.5931)"}};
}

std::string TrapSuffix(const Args& args) {
  // Equal answers mean both options or neither, and both cases are refused. With --specific 7 the
  // result is "141.0.7".
  if (args.Has("specific") == args.Has("suffix")) throw UsageError("give one of --specific N and --suffix S");
  if (args.Has("suffix")) return args.Get("suffix");
  return "141.0." + std::to_string(args.SignedNumber("specific", 0));
}

std::string TrapDestination(const Args& args) {
  if (!args.Has("to")) throw UsageError("--to HOST is missing");
  HostPort to = ParseHostPort(args.Get("to"), "--to");
  unsigned long port = args.Number("port", to.port, 1, 65535);
  // --port wins over the port in --to, and either replaces a value already in the environment.
  // Zero means neither was given; then the variable is only checked, and an empty one is let
  // through.
  if (port != 0) {
    ::setenv(kPortVariable, std::to_string(port).c_str(), 1);
  } else if (const char* variable = std::getenv(kPortVariable)) {
    if (*variable != '\0' && (!ParseUnsigned(variable, 65535, &port) || port == 0))
      throw UsageError(std::string(kPortVariable) + " is not a port 1..65535: '" + variable + "'");
  }
  return to.host;
}

}  // namespace cli

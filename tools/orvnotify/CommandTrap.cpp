// orvnotify trap: one SNMPv1 trap (enterprise 1.3.6.1.4.1.5931.141) with one binding per
// line of the texts, to UDP port 162 of --to.
#include <cstdio>
#include <string>

#include "Cli.hpp"
#include "TrapOptions.hpp"
#include "orvnotify/CSNMPTrap.hpp"
#include "orvnotify/orvnotify_snmp.h"

namespace {

const char kChannel[] = "trap";

void PrintTrapHelp() {
  std::printf(
      "Usage: orvnotify trap --to HOST [options] TEXT...\n\n"
      "Sends one SNMPv1 trap (enterprise 1.3.6.1.4.1.5931.141, generic trap 6) to UDP\n"
      "port 162 of HOST (ORVNOTIFY_SNMP_TRAP_PORT overrides the port). Each line of each\n"
      "TEXT becomes one binding; a TEXT of - is read from standard input. At most 50\n"
      "bindings; a TEXT is cut to 2500 characters.\n\n"
      "  --to HOST          the management station (name, IPv4 or IPv6 address)\n"
      "  --community C      community string (default public)\n"
      "  --specific N       specific-trap number 0..4294967295 (default 0)\n"
      "  --trace FILE       write the trace log to FILE\n"
      "  --level N          trace level 1..3 (default 3 with --trace)\n"
      "  --help             this text\n");
}

int RunTrap(int argc, char** argv) {
  cli::TrapOptions options;
  int status = cli::ParseTrapOptions(kChannel, false, argc, argv, PrintTrapHelp, &options);
  if (status >= 0) return status;
  CSNMPTrap trap;
  trap.SetConfig(options.specific, options.community.c_str());
  for (const std::string& text : options.texts) trap.InsertOneSentence(cli::MessageArgument(text).c_str());
  int rc = trap.SendTrap(options.to.c_str());
  if (rc != ORV_OK) return cli::Fail(kChannel, rc);
  return cli::kExitOk;
}

const cli::Registration kRegistration({kChannel, "an SNMPv1 trap to a management station", RunTrap});

}  // namespace

// orvnotify trap2: one SNMPv2c trap with sysUpTime.0, snmpTrapOID.0 and one binding per
// line of TEXT, to UDP port 162 of --to.
#include <cstdio>
#include <string>

#include "Cli.hpp"
#include "TrapOptions.hpp"
#include "orvnotify/orvnotify_snmp.h"

namespace {

const char kChannel[] = "trap2";

void PrintTrap2Help() {
  std::printf(
      "Usage: orvnotify trap2 --to HOST (--specific N | --suffix S) [options] TEXT|-\n\n"
      "Sends one SNMPv2c trap to UDP port 162 of HOST (ORVNOTIFY_SNMP_TRAP_PORT overrides\n"
      "the port). Its trap OID is the enterprise joined by '.' with the suffix; each line\n"
      "of TEXT becomes one binding named by the trap OID. A TEXT of - is read from\n"
      "standard input; an empty TEXT sends only sysUpTime.0 and snmpTrapOID.0.\n\n"
      "  --to HOST          the management station (name, IPv4 or IPv6 address)\n"
      "  --community C      community string (default public)\n"
      "  --specific N       suffix 141.0.N (N a signed 32-bit number)\n"
      "  --suffix S         suffix S, dotted numbers (for example 141.0.7)\n"
      "  --enterprise OID   enterprise (default .1.3.6.1.4.1.5931)\n"
      "  --trace FILE       write the trace log to FILE\n"
      "  --level N          trace level 1..3 (default 3 with --trace)\n"
      "  --help             this text\n");
}

int RunTrap2(int argc, char** argv) {
  cli::TrapOptions options;
  int status = cli::ParseTrapOptions(kChannel, true, argc, argv, PrintTrap2Help, &options);
  if (status >= 0) return status;
  if (options.haveSpecific == options.haveSuffix)
    return cli::Usage(kChannel, "give one of --specific N and --suffix S");
  if (options.texts.size() != 1) return cli::Usage(kChannel, "one TEXT (or -) is needed");
  std::string text = cli::MessageArgument(options.texts[0]);
  const char* to = options.to.c_str();
  const char* community = options.community.c_str();

  int rc;
  if (options.haveSpecific && !options.haveEnterprise) {
    rc = SendSNMPTrapEx(to, options.signedSpecific, community, text.c_str());
  } else {
    std::string suffix =
        options.haveSpecific ? "141.0." + std::to_string(options.signedSpecific) : options.suffix;
    rc = options.haveEnterprise ? SendSNMPTrapExWithEnterprise(to, options.enterprise.c_str(), suffix.c_str(),
                                                               community, text.c_str())
                                : SendSNMPTrapEx2(to, suffix.c_str(), community, text.c_str());
  }
  if (rc != ORV_OK) return cli::Fail(kChannel, rc);
  return cli::kExitOk;
}

const cli::Registration kRegistration({kChannel, "an SNMPv2c trap to a management station", RunTrap2});

}  // namespace

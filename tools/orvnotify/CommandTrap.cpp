// orvnotify trap: one SNMPv1 trap (enterprise 1.3.6.1.4.1.5931.141) with one binding per
// line of the texts, to UDP port 162 of --to.
#include <getopt.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Cli.hpp"
#include "orvnotify/CSNMPTrap.hpp"
#include "orvnotify/orvnotify_snmp.h"

namespace {

const char kChannel[] = "trap";

void PrintTrapHelp() {
  std::printf(
      "Usage: orvnotify trap --to HOST [options] TEXT... \n\n"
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
  enum { kTo = 1, kCommunity, kSpecific, kTrace, kLevel, kHelp };
  static const option kOptions[] = {{"to", required_argument, nullptr, kTo},
                                    {"community", required_argument, nullptr, kCommunity},
                                    {"specific", required_argument, nullptr, kSpecific},
                                    {"trace", required_argument, nullptr, kTrace},
                                    {"level", required_argument, nullptr, kLevel},
                                    {"help", no_argument, nullptr, kHelp},
                                    {nullptr, 0, nullptr, 0}};
  std::string to, community = "public", traceFile;
  unsigned long specific = 0, level = 0;
  opterr = 0;
  optind = 1;
  int c;
  while ((c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1) {
    switch (c) {
      case kTo:
        to = optarg;
        break;
      case kCommunity:
        community = optarg;
        break;
      case kSpecific:
        if (!cli::ParseUnsigned(optarg, 0xFFFFFFFFul, &specific))
          return cli::Usage(kChannel, "--specific takes 0..4294967295");
        break;
      case kTrace:
        traceFile = optarg;
        break;
      case kLevel:
        if (!cli::ParseUnsigned(optarg, 3, &level)) return cli::Usage(kChannel, "--level takes 0..3");
        break;
      case kHelp:
        PrintTrapHelp();
        return cli::kExitOk;
      default:
        return cli::Usage(kChannel, std::string("unknown option '") + argv[optind - 1] + "'");
    }
  }
  cli::ApplyTraceOptions(traceFile, static_cast<int>(level));
  if (to.empty()) return cli::Usage(kChannel, "--to HOST is missing");
  if (optind >= argc) return cli::Usage(kChannel, "TEXT (or -) is missing");

  CSNMPTrap trap;
  trap.SetConfig(specific, community.c_str());
  for (int i = optind; i < argc; ++i) trap.InsertOneSentence(cli::MessageArgument(argv[i]).c_str());
  int rc = trap.SendTrap(to.c_str());
  if (rc != ORV_OK) return cli::Fail(kChannel, rc);
  return cli::kExitOk;
}

const cli::Registration kRegistration({kChannel, "an SNMPv1 trap to a management station", RunTrap});

}  // namespace

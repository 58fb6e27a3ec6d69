// orvnotify trap: one SNMPv1 trap (enterprise 1.3.6.1.4.1.5931.141) with one binding per
// line of the texts, to UDP port 162 of --to.
#include <string>

#include "Command.hpp"
#include "Invocation.hpp"
#include "TrapOptions.hpp"
#include "orvnotify/CSNMPTrap.hpp"
#include "orvnotify/orvnotify_snmp.h"

namespace {

// Builds one SNMPv1 trap from the options and texts and sends it. RunTrap works out the
// destination, gives the trap its specific number and community, inserts the operands in their
// order and passes the result of the send to Finish. TrapTable provides the options it reads.
int RunTrap(cli::Invocation& call) {
  const cli::Args& args = call.Options();
  std::string to = cli::TrapDestination(args);
  unsigned long specific = args.Number("specific", 0, 0, 0xFFFFFFFFul);
  if (args.Operands().empty()) throw cli::UsageError("TEXT (or -) is missing");
  CSNMPTrap trap;
  trap.SetConfig(specific, args.Get("community", "public").c_str());
  for (const std::string& text : args.Operands()) trap.InsertOneSentence(call.Message(text).c_str());
  return call.Finish(trap.SendTrap(to.c_str()));
}

// Extends the shared trap options with --specific, here an unsigned number. It runs while kCommand
// is initialised, before main, so it must not rely on global objects of other files being ready.
std::vector<cli::Option> TrapTable() {
  std::vector<cli::Option> table = cli::TrapOptionTable();
  table.push_back({"specific", 0, "N", "specific-trap number 0..4294967295 (default 0)"});
  return table;
}

const cli::Command kCommand{
    "trap",
    "an SNMPv1 trap to a management station",
    "--to HOST[:PORT] [options] TEXT...",
    "Sends one SNMPv1 trap (enterprise 1.3.6.1.4.1.5931.141, generic trap 6) to UDP\n"
    "port 162 of HOST. Each line of each TEXT becomes one binding; a TEXT of - is read\n"
    "from standard input. At most 50 bindings; a TEXT is cut to 2500 characters.\n",
    TrapTable(),
    0,
    RunTrap};
const cli::Registration kRegistration(kCommand);

}  // namespace

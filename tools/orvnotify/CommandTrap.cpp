// orvnotify trap: one SNMPv1 trap (enterprise 1.3.6.1.4.1.5931.141) with one binding per
// line of the texts, to UDP port 162 of --to.
#include <string>

#include "Command.hpp"
#include "Invocation.hpp"
#include "TrapOptions.hpp"
#include "TrapVars.hpp"
#include "orvnotify/CSNMPTrap.hpp"
#include "orvnotify/orvnotify_snmp.h"

namespace {

// Used when --enterprise is absent, both for the trap's enterprise field and for naming the text
// bindings.
const char kEnterprise[] = ".1.3.6.1.4.1.5931.141";

// With --var, --enterprise, --generic or --typed: typed bindings, each line of the texts
// an OCTET STRING named by the enterprise (as the plain trap names them).
int RunTypedTrap(cli::Invocation& call, const std::string& to, unsigned long specific) {
  // All operands are joined with line breaks into one text, so the operands "a" and "b" become
  // "a\nb" and give two bindings, as two separate lines would.
  const cli::Args& args = call.Options();
  cli::TrapVars vars(args);
  std::string enterprise = args.Get("enterprise", kEnterprise);
  std::string text;
  for (const std::string& operand : args.Operands()) text += (text.empty() ? "" : "\n") + call.Message(operand);
  // With --typed the lines do not become bindings here; the text is only handed on to
  // SendTrapVars.
  if (!args.Has("typed")) vars.AddTextLines(enterprise, text);
  if (args.Has("typed") && (args.Has("enterprise") || args.Has("generic")))
    throw cli::UsageError("--typed sends the MIB's notification: no --enterprise or --generic");
  std::string community = args.Get("community", "public");
  // Zeroed first, so the fields not set below are null or 0. The structure borrows the strings'
  // buffers, so to, community and enterprise must outlive the send.
  ORV_SnmpNotification n{};
  n.destination = to.c_str();
  n.version = 1;
  n.community = community.c_str();
  n.enterprise = enterprise.c_str();
  // The range check keeps the number within 0..6, so the cast loses nothing.
  n.genericTrap = static_cast<int>(args.Number("generic", 6, 0, 6));
  n.specificTrap = specific;
  return call.Finish(cli::SendTrapVars(call, &n, &vars, text));
}

int RunTrap(cli::Invocation& call) {
  const cli::Args& args = call.Options();
  std::string to = cli::TrapDestination(args);
  // Read before the paths split because both use it; the upper limit is the largest 32-bit value,
  // 4294967295.
  unsigned long specific = args.Number("specific", 0, 0, 0xFFFFFFFFul);
  // The typed path leaves before the check for TEXT, so a trap made of --var bindings alone is not
  // turned away here.
  if (cli::TrapVars::Wanted(args) || args.Has("enterprise")) return RunTypedTrap(call, to, specific);
  if (args.Operands().empty()) throw cli::UsageError("TEXT (or -) is missing");
  CSNMPTrap trap;
  trap.SetConfig(specific, args.Get("community", "public").c_str());
  // One call per operand, in command-line order, after SetConfig and before SendTrap. A message of
  // "-" is resolved by call.Message first.
  for (const std::string& text : args.Operands()) trap.InsertOneSentence(call.Message(text).c_str());
  return call.Finish(trap.SendTrap(to.c_str()));
}

// Builds the table once at program start, when kCommand is initialised. The options are added to a
// local copy of the shared table, so the other trap commands do not get them.
std::vector<cli::Option> TrapTable() {
  std::vector<cli::Option> table = cli::TrapOptionTable();
  table.push_back({"specific", 0, "N", "specific-trap number 0..4294967295 (default 0)"});
  table.push_back({"enterprise", 0, "OID", "enterprise (default .1.3.6.1.4.1.5931.141)"});
  table.push_back({"generic", 0, "N", "generic-trap number 0..6 (default 6, enterpriseSpecific)"});
  for (const cli::Option& o : cli::TrapVarOptionTable(true)) table.push_back(o);
  for (const cli::Option& o : cli::TypedOptionTable()) table.push_back(o);
  return table;
}

const cli::Command kCommand{
    "trap",
    "an SNMPv1 trap to a management station",
    "--to HOST[:PORT] [options] TEXT...",
    "Sends one SNMPv1 trap (enterprise 1.3.6.1.4.1.5931.141, generic trap 6) to UDP\n"
    "port 162 of HOST. Each line of each TEXT becomes one binding; a TEXT of - is read\n"
    "from standard input. At most 50 bindings; a TEXT is cut to 2500 characters.\n"
    "--var OID TYPE VALUE adds typed bindings (snmptrap's letters), --enterprise and\n"
    "--generic set those fields; --typed sends the event of ORVNOTIFY-MIB instead.\n",
    TrapTable(),
    0,
    RunTrap};
// Must follow kCommand, whose initialiser runs TrapTable; registering first would hand over an
// object not yet built.
const cli::Registration kRegistration(kCommand);

}  // namespace

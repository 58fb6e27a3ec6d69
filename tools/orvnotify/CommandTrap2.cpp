// orvnotify trap2: one SNMPv2c trap with sysUpTime.0, snmpTrapOID.0 and one binding per
// line of TEXT, to UDP port 162 of --to.
#include <string>

#include "Command.hpp"
#include "Invocation.hpp"
#include "TrapOptions.hpp"
#include "TrapVars.hpp"
#include "orvnotify/orvnotify_snmp.h"

namespace {

// With --var, --trap-oid or --typed: typed bindings after snmpTrapOID.0, TEXT's lines
// as OCTET STRINGs named by the trap OID.
int RunTypedTrap2(cli::Invocation& call, const std::string& to) {
  // TypedNotification reads the operands and options and owns the trap OID, the bindings and the
  // text. The notification below only points into it, so typed must stay alive until SendTrapVars
  // returns.
  const cli::Args& args = call.Options();
  cli::TypedNotification typed(call);
  std::string community = args.Get("community", "public");
  // Enterprise, generic and specific belong to version 1 and stay zero; here the trap OID
  // identifies the event.
  ORV_SnmpNotification n{};
  n.destination = to.c_str();
  n.version = 2;
  n.community = community.c_str();
  n.trapOid = typed.trapOid.c_str();
  return call.Finish(cli::SendTrapVars(call, &n, &typed.vars, typed.text));
}

// Checks the options, then picks one of three library calls depending on how the trap OID was
// described. The typed form branches off first and so skips the checks on --specific, --suffix and
// the number of TEXTs.
int RunTrap2(cli::Invocation& call) {
  const cli::Args& args = call.Options();
  std::string to = cli::TrapDestination(args);
  if (cli::TrapVars::Wanted(args)) return RunTypedTrap2(call, to);
  int specific = static_cast<int>(args.SignedNumber("specific", 0));
  // True when both or neither are present, so exactly one of them gets past this line.
  if (args.Has("specific") == args.Has("suffix"))
    throw cli::UsageError("give one of --specific N and --suffix S");
  // An empty TEXT still counts as an operand, which is how a trap without text bindings is asked
  // for.
  if (args.Operands().size() != 1) throw cli::UsageError("one TEXT (or -) is needed");
  std::string text = call.Message(args.Operands()[0]);
  std::string community = args.Get("community", "public");

  int rc;
  // A plain number with the default enterprise has a call of its own; everything else is expressed
  // as a suffix.
  if (args.Has("specific") && !args.Has("enterprise")) {
    rc = SendSNMPTrapEx(to.c_str(), specific, community.c_str(), text.c_str());
  } else {
    // With --enterprise a number has to become a suffix: --specific 5 gives "141.0.5", which is
    // then joined to the given enterprise. A --suffix is used as it was typed.
    std::string suffix = args.Has("specific") ? "141.0." + std::to_string(specific) : args.Get("suffix");
    rc = args.Has("enterprise")
             ? SendSNMPTrapExWithEnterprise(to.c_str(), args.Get("enterprise").c_str(), suffix.c_str(),
                                            community.c_str(), text.c_str())
             : SendSNMPTrapEx2(to.c_str(), suffix.c_str(), community.c_str(), text.c_str());
  }
  // All three calls report through the same rc, so the result is handled in one place.
  return call.Finish(rc);
}

// Passes false where the SNMPv1 command passes true to the shared --var table, and takes the trap
// OID options from a table of their own.
std::vector<cli::Option> Trap2Table() {
  std::vector<cli::Option> table = cli::TrapOptionTable();
  for (const cli::Option& o : cli::TrapOidOptionTable()) table.push_back(o);
  for (const cli::Option& o : cli::TrapVarOptionTable(false)) table.push_back(o);
  for (const cli::Option& o : cli::TypedOptionTable()) table.push_back(o);
  return table;
}

const cli::Command kCommand{
    "trap2",
    "an SNMPv2c trap to a management station",
    "--to HOST[:PORT] (--specific N | --suffix S) [options] TEXT|-",
    "Sends one SNMPv2c trap to UDP port 162 of HOST. Its trap OID is the enterprise\n"
    "joined by '.' with the suffix; each line of TEXT becomes one binding named by the\n"
    "trap OID. A TEXT of - is read from standard input; an empty TEXT sends only\n"
    "sysUpTime.0 and snmpTrapOID.0. --var OID TYPE VALUE adds typed bindings (snmptrap's\n"
    "letters); --typed sends the event of ORVNOTIFY-MIB instead.\n",
    Trap2Table(),
    0,
    RunTrap2};
// Registers the command at program start, after the table above has been built.
const cli::Registration kRegistration(kCommand);

}  // namespace

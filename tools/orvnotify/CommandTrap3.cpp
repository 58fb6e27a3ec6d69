// orvnotify trap3: one SNMPv3 trap (USM), sysUpTime.0, snmpTrapOID.0 and one binding per
// line of TEXT, to UDP port 162 of --to, from the library's own engine.
#include <string>

#include "Command.hpp"
#include "Invocation.hpp"
#include "SnmpUserOptions.hpp"
#include "TrapOptions.hpp"
#include "TrapVars.hpp"
#include "orvnotify/orvnotify_snmp.h"

namespace {

// Typed variant: the bindings and OID come from TypedNotification, the sender's identity from
// SnmpUserArgs. Both objects must live until the send is over, as n refers to what they hold. No
// community is set, since version 3 names a user instead.
int RunTypedTrap3(cli::Invocation& call, const std::string& to) {
  cli::TypedNotification typed(call);
  cli::SnmpUserArgs user(call);
  ORV_SnmpNotification n{};
  n.destination = to.c_str();
  n.version = 3;
  n.user = user.User();
  n.trapOid = typed.trapOid.c_str();
  return call.Finish(cli::SendTrapVars(call, &n, &typed.vars, typed.text));
}

// Works out destination, suffix, text and user in turn, so a usage error in any of them is raised
// before a trap is sent.
int RunTrap3(cli::Invocation& call) {
  const cli::Args& args = call.Options();
  std::string to = cli::TrapDestination(args);
  // Comes before TrapSuffix, so the typed form does not have to satisfy the checks made for the
  // plain one.
  if (cli::TrapVars::Wanted(args)) return RunTypedTrap3(call, to);
  std::string suffix = cli::TrapSuffix(args);
  std::string text = cli::NotificationText(call);
  // Kept in a named object, not a temporary, because User() is used in the send call further down.
  cli::SnmpUserArgs user(call);
  std::string enterprise = args.Get("enterprise");
  // An empty or absent --enterprise is passed as null, not as an empty OID.
  return call.Finish(SendSNMPTrapV3(to.c_str(), user.User(), enterprise.empty() ? nullptr : enterprise.c_str(),
                                    suffix.c_str(), text.c_str()));
}

std::vector<cli::Option> Trap3Table() {
  // Relies on the order of the shared table: its first two entries must remain --to and --port.
  // The rest is left out on purpose of this command's option list, so a reordering there changes
  // what trap3 accepts.
  std::vector<cli::Option> table = {cli::TrapOptionTable()[0], cli::TrapOptionTable()[1]};  // --to, --port
  for (const cli::Option& o : cli::SnmpUserOptionTable()) table.push_back(o);
  for (const cli::Option& o : cli::TrapOidOptionTable()) table.push_back(o);
  for (const cli::Option& o : cli::TrapVarOptionTable(false)) table.push_back(o);
  for (const cli::Option& o : cli::TypedOptionTable()) table.push_back(o);
  return table;
}

const cli::Command kCommand{
    "trap3",
    "an SNMPv3 trap (authentication, privacy) to a management station",
    "--to HOST[:PORT] --user U [--auth P --auth-password-file F [--priv P --priv-password-file F]]\n"
    "       (--specific N | --suffix S) [options] TEXT|-",
    "Sends one SNMPv3 trap to UDP port 162 of HOST, with the bindings of trap2. This\n"
    "program's engine is the authoritative one: its ID is ORVNOTIFY_SNMP_ENGINE_ID, or the\n"
    "one kept in the registry; the receiver's user must be localized to it. Passphrases\n"
    "come from files (their first line), never from the argument list.\n",
    Trap3Table(),
    0,
    RunTrap3};
// Runs at program start and needs kCommand complete, so it stays last.
const cli::Registration kRegistration(kCommand);

}  // namespace

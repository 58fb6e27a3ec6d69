// orvnotify inform: one inform (RFC 3416 InformRequest), v2c with a community or v3 with
// a user, to UDP port 162 of --to; delivered only when the receiver acknowledges it.
#include <string>

#include "Command.hpp"
#include "Invocation.hpp"
#include "SnmpUserOptions.hpp"
#include "TrapOptions.hpp"
#include "TrapVars.hpp"
#include "orvnotify/orvnotify_snmp.h"

namespace {

// Counts the sends after the first, so 3 allows four sends in all. The --retries help text in
// InformTable repeats the number and must change with it.
constexpr int kDefaultRetries = 3;

// Handles informs whose options ask for typed bindings. The record n holds pointers into to, typed
// and community, so these must stay alive and unchanged until SendTrapVars returns.
int RunTypedInform(cli::Invocation& call, const std::string& to) {
  const cli::Args& args = call.Options();
  cli::TypedNotification typed(call);
  std::string community = args.Get("community", "public");
  ORV_SnmpNotification n{};
  n.destination = to.c_str();
  n.inform = 1;
  n.trapOid = typed.trapOid.c_str();
  n.retries = static_cast<int>(args.Number("retries", kDefaultRetries, 0, 100));
  n.timeoutMs = call.TimeoutSeconds() * 1000;
  // Without --v3 the inform is v2c, and a --user is refused rather than ignored. Version 2 in this
  // record means v2c, although the message itself carries 1 for it.
  if (!args.Has("v3")) {
    if (args.Has("user")) throw cli::UsageError("--user needs --v3");
    n.version = 2;
    n.community = community.c_str();
    return call.Finish(cli::SendTrapVars(call, &n, &typed.vars, typed.text));
  }
  // Has() is asked because community already holds "public" when the option was not given, so its
  // value cannot tell.
  if (args.Has("community")) throw cli::UsageError("--community is for v2c informs, not with --v3");
  cli::SnmpUserArgs user(call);
  n.version = 3;
  n.user = user.User();
  return call.Finish(cli::SendTrapVars(call, &n, &typed.vars, typed.text));
}

// Works out the destination for both forms, then leaves typed bindings to RunTypedInform.
// Otherwise it sends a text with a suffix through the library's simpler calls, repeating the same
// checks on --v3, --user and --community; a change to one set belongs in the other too.
int RunInform(cli::Invocation& call) {
  const cli::Args& args = call.Options();
  std::string to = cli::TrapDestination(args);
  if (cli::TrapVars::Wanted(args)) return RunTypedInform(call, to);
  std::string suffix = cli::TrapSuffix(args);
  std::string text = cli::NotificationText(call);
  int retries = static_cast<int>(args.Number("retries", kDefaultRetries, 0, 100));
  int timeoutMs = call.TimeoutSeconds() * 1000;
  std::string enterprise = args.Get("enterprise");
  // An empty --enterprise is passed as null, the same as one that was not given.
  const char* enterpriseArg = enterprise.empty() ? nullptr : enterprise.c_str();
  if (!args.Has("v3")) {
    if (args.Has("user")) throw cli::UsageError("--user needs --v3");
    std::string community = args.Get("community", "public");
    return call.Finish(
        SendSNMPInform(to.c_str(), community.c_str(), enterpriseArg, suffix.c_str(), text.c_str(), retries, timeoutMs));
  }
  if (args.Has("community")) throw cli::UsageError("--community is for v2c informs, not with --v3");
  cli::SnmpUserArgs user(call);
  return call.Finish(
      SendSNMPInformV3(to.c_str(), user.User(), enterpriseArg, suffix.c_str(), text.c_str(), retries, timeoutMs));
}

// Called while kCommand is being initialised, before main. The table functions it calls must
// therefore not rely on namespace-scope objects of other source files, whose construction order is
// not fixed. The joined tables must not repeat an option of the common set.
std::vector<cli::Option> InformTable() {
  std::vector<cli::Option> table = cli::TrapOptionTable();
  table.push_back({"v3", 0, nullptr, "SNMPv3 with --user (the receiver's engine is discovered)"});
  table.push_back({"retries", 'r', "N", "sends after the first when no acknowledgement came (default 3)"});
  for (const cli::Option& o : cli::SnmpUserOptionTable()) table.push_back(o);
  for (const cli::Option& o : cli::TrapOidOptionTable()) table.push_back(o);
  for (const cli::Option& o : cli::TrapVarOptionTable(false)) table.push_back(o);
  for (const cli::Option& o : cli::TypedOptionTable()) table.push_back(o);
  return table;
}

const cli::Command kCommand{
    "inform",
    "an SNMP inform, v2c or v3, acknowledged by the management station",
    "--to HOST[:PORT] [--v3 --user U ...] [--retries N] [--timeout S] (--specific N | --suffix S)\n"
    "       [options] TEXT|-",
    "Sends one inform with the bindings of trap2 to UDP port 162 of HOST and waits\n"
    "--timeout seconds for its acknowledgement, sending it again (the same request) up\n"
    "to --retries times. With --v3 the receiver's engine ID and time are discovered\n"
    "first. Exit status 0 only when the inform was acknowledged.\n",
    InformTable(),
    1,
    RunInform};
// Follows kCommand so that the table is complete when the command is registered.
const cli::Registration kRegistration(kCommand);

}  // namespace

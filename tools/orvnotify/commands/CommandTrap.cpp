// orvnotify trap: one SNMP notification, the trap request of the library: --version 1
// (the default: enterprise 1.3.6.1.4.1.5931.141, one binding per line of the texts),
// 2c or 3 (sysUpTime.0, snmpTrapOID.0 and one binding per line), --inform for an
// acknowledged inform. trap2, trap3 and inform are the same command with their version.
#include <cstdlib>
#include <cstring>
#include <string>

#include "Cli.hpp"
#include "Command.hpp"
#include "Invocation.hpp"
#include "RequestRun.hpp"
#include "orvnotify/orvnotify.h"

namespace {

struct Preset {
  const char* version;  // null: --version decides
  bool inform;
};

// Typed bindings (var, trap_oid, generic, typed and its fields, a v1 enterprise of its
// own): the request checks and sends them; here they only free the TEXT operand. A
// severity alone is one more binding after the TEXT.
bool WantsTyped(const nlohmann::json& request, const std::string& version) {
  for (const char* field : {"var", "trap_oid", "generic", "typed", "source", "event_id"})
    if (request.contains(field)) return true;
  return version == "1" && request.contains("enterprise");
}

int RunWith(cli::Invocation& call, const Preset& preset) {
  const cli::Args& args = call.Options();
  nlohmann::json request = cli::ChannelRequest("trap", call);
  if (preset.version != nullptr) request["version"] = preset.version;
  if (preset.inform) request["inform"] = true;
  // inform --v3, as the inform command had it.
  if (args.Has("v3")) request["version"] = "3";
  const std::string version = request.value("version", std::string("1"));
  if (preset.inform && version == "3" && args.Has("community"))
    throw cli::UsageError("--community is for v2c informs, not with --v3");
  const bool typed = WantsTyped(request, version);
  // Typed bindings may go without a TEXT.
  if (args.Operands().empty() && !typed) throw cli::UsageError("TEXT (or -) is missing");
  if (version != "1" && typed && args.Operands().size() > 1) throw cli::UsageError("one TEXT (or -) at most");
  if (version != "1" && !typed && args.Operands().size() != 1) throw cli::UsageError("one TEXT (or -) is needed");
  // v2c and v3 take the trap OID's suffix 141.0.N with a signed N.
  if (version != "1" && args.Has("specific")) {
    const long specific = args.SignedNumber("specific", 0);
    request.erase("specific");
    if (specific < 0)
      request["suffix"] = "141.0." + std::to_string(specific);
    else
      request["specific"] = std::to_string(specific);
  }
  // Without a port of its own the trap port variable applies; a bad one is named here.
  unsigned long variablePort = 0;
  const char* variable = std::getenv("ORVNOTIFY_SNMP_TRAP_PORT");
  if (!request.contains("port") && variable != nullptr && *variable != '\0' &&
      (!cli::ParseUnsigned(variable, 65535, &variablePort) || variablePort == 0))
    throw cli::UsageError(std::string("ORVNOTIFY_SNMP_TRAP_PORT is not a port 1..65535: '") + variable + "'");
  const std::string user = request.value("user", std::string());
  for (const char* secret : {"auth_password", "priv_password"}) cli::ReadSecret(call, &request, secret, user, nullptr, false);
  return call.Finish(cli::DeliverRequest(request)["code"]);
}

int RunTrap(cli::Invocation& call) { return RunWith(call, {nullptr, false}); }
int RunTrap2(cli::Invocation& call) { return RunWith(call, {"2c", false}); }
int RunTrap3(cli::Invocation& call) { return RunWith(call, {"3", false}); }
int RunInform(cli::Invocation& call) {
  if (call.Options().Has("user") && !call.Options().Has("v3") && call.Options().Get("version", "2c") != "3")
    throw cli::UsageError("--user needs --v3");
  return RunWith(call, {call.Options().Has("version") ? nullptr : "2c", true});
}

const char kDescription[] =
    "Sends one SNMP notification to UDP port 162 of HOST (or ORVNOTIFY_SNMP_TRAP_PORT).\n"
    "Version 1: enterprise 1.3.6.1.4.1.5931.141, generic trap 6, each line of each TEXT one\n"
    "binding (at most 50; a TEXT is cut to 2500 characters). Versions 2c and 3: the trap OID\n"
    "is the enterprise joined by '.' with the suffix (--suffix S, or 141.0.N of --specific\n"
    "N); each line of TEXT becomes one binding. Version 3 authenticates as --user from\n"
    "this program's engine (ORVNOTIFY_SNMP_ENGINE_ID, else the one kept in the registry).\n"
    "--inform sends it again up to --retries times while no acknowledgement comes, the\n"
    "attempts sharing --timeout, the whole call's seconds; exit status 0 only when it was\n"
    "acknowledged, 6 when it was not in time. --severity adds orvNotifySeverity.0 (see\n"
    "SEVERITY in orvnotify(1)). A TEXT of - is read\n"
    "from standard input; passphrases come from files or the environment. --var OID TYPE\n"
    "VALUE adds typed bindings (snmptrap's letters), --enterprise and --generic set the v1\n"
    "fields; --typed sends the event of ORVNOTIFY-MIB instead.\n";

// The options besides the request's own.
std::vector<cli::Option> TrapExtras() { return {{"v3", 0, nullptr, "the same as --version 3 (inform)"}}; }

const std::vector<cli::Option> kV3 = TrapExtras();

const cli::Command kTrap{"trap", "an SNMP trap or inform (--version 1|2c|3, --inform)",
                         "--to HOST[:PORT] [--version 1|2c|3] [--inform] [options] TEXT...", kDescription,
                         cli::ChannelOptions("trap", kV3), cli::ChannelTimeout("trap"), RunTrap};
const cli::Command kTrap2{"trap2", "the same as trap --version 2c",
                          "--to HOST[:PORT] (--specific N | --suffix S) [options] TEXT|-", kDescription,
                          cli::ChannelOptions("trap", kV3), cli::ChannelTimeout("trap"), RunTrap2};
const cli::Command kTrap3{"trap3", "the same as trap --version 3",
                          "--to HOST[:PORT] --user U [--auth P --auth-password-file F [--priv P --priv-password-file F]]\n"
                          "       (--specific N | --suffix S) [options] TEXT|-",
                          kDescription, cli::ChannelOptions("trap", kV3), cli::ChannelTimeout("trap"), RunTrap3};
const cli::Command kInform{"inform", "the same as trap --inform (v2c, or v3 with --v3)",
                           "--to HOST[:PORT] [--v3 --user U ...] [--retries N] [--timeout S] (--specific N | --suffix S)\n"
                           "       [options] TEXT|-",
                           kDescription, cli::ChannelOptions("trap", kV3), cli::ChannelTimeout("trap"), RunInform};
const cli::Registration kTrapRegistration(kTrap), kTrap2Registration(kTrap2), kTrap3Registration(kTrap3),
    kInformRegistration(kInform);

}  // namespace

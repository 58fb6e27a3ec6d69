#include "TrapTyped.hpp"

#include "Invocation.hpp"
#include "SnmpUserOptions.hpp"
#include "TrapVars.hpp"
#include "orvnotify/orvnotify_snmp.h"

namespace cli {

namespace {

const char kEnterprise[] = ".1.3.6.1.4.1.5931.141";
constexpr int kDefaultRetries = 3;

}  // namespace

// Typed bindings, each line of the texts an OCTET STRING named by the enterprise (as the
// plain trap names them).
int RunTypedTrapV1(Invocation& call, const std::string& to, unsigned long specific) {
  const Args& args = call.Options();
  TrapVars vars(args);
  std::string enterprise = args.Get("enterprise", kEnterprise);
  std::string text;
  for (const std::string& operand : args.Operands()) text += (text.empty() ? "" : "\n") + call.Message(operand);
  if (!args.Has("typed")) vars.AddTextLines(enterprise, text);
  if (args.Has("typed") && (args.Has("enterprise") || args.Has("generic")))
    throw UsageError("--typed sends the MIB's notification: no --enterprise or --generic");
  std::string community = args.Get("community", "public");
  ORV_SnmpNotification n{};
  n.destination = to.c_str();
  n.version = 1;
  n.community = community.c_str();
  n.enterprise = enterprise.c_str();
  n.genericTrap = static_cast<int>(args.Number("generic", 6, 0, 6));
  n.specificTrap = specific;
  return call.Finish(SendTrapVars(call, &n, &vars, text));
}

// Typed bindings after snmpTrapOID.0, TEXT's lines as OCTET STRINGs named by the trap OID.
int RunTypedTrapV2c(Invocation& call, const std::string& to) {
  TypedNotification typed(call);
  std::string community = call.Options().Get("community", "public");
  ORV_SnmpNotification n{};
  n.destination = to.c_str();
  n.version = 2;
  n.community = community.c_str();
  n.trapOid = typed.trapOid.c_str();
  return call.Finish(SendTrapVars(call, &n, &typed.vars, typed.text));
}

int RunTypedTrapV3(Invocation& call, const std::string& to) {
  TypedNotification typed(call);
  SnmpUserArgs user(call);
  ORV_SnmpNotification n{};
  n.destination = to.c_str();
  n.version = 3;
  n.user = user.User();
  n.trapOid = typed.trapOid.c_str();
  return call.Finish(SendTrapVars(call, &n, &typed.vars, typed.text));
}

int RunTypedInform(Invocation& call, const std::string& to, bool v3) {
  const Args& args = call.Options();
  TypedNotification typed(call);
  std::string community = args.Get("community", "public");
  ORV_SnmpNotification n{};
  n.destination = to.c_str();
  n.inform = 1;
  n.trapOid = typed.trapOid.c_str();
  n.retries = static_cast<int>(args.Number("retries", kDefaultRetries, 0, 100));
  n.timeoutMs = call.TimeoutSeconds() * 1000;
  if (!v3) {
    if (args.Has("user")) throw UsageError("--user needs --v3");
    n.version = 2;
    n.community = community.c_str();
    return call.Finish(SendTrapVars(call, &n, &typed.vars, typed.text));
  }
  if (args.Has("community")) throw UsageError("--community is for v2c informs, not with --v3");
  SnmpUserArgs user(call);
  n.version = 3;
  n.user = user.User();
  return call.Finish(SendTrapVars(call, &n, &typed.vars, typed.text));
}

}  // namespace cli

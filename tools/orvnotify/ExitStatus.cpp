#include "ExitStatus.hpp"

#include "frame/ResultReasons.hpp"
#include "orvnotify/orvnotify.h"

namespace cli {

namespace {

// The one mapping from what happened to the status a script branches on. A code is
// -(family * 1000000 + reason); a family's code is looked up first, then its reason,
// which the socket codes and the shared reasons give alike in every family. Anything
// else is 1. A new code that means time-out, refusal, TLS, name, connection or a bad
// argument belongs in one of these tables (tests/unit/ExitStatus_test.cpp lists them all).

// The reasons every family uses alike: the socket's public codes and the shared reasons.
struct ReasonStatus {
  int reason;
  int status;
};
const ReasonStatus kReasons[] = {
    {-ORV_SOCK_UNRESOLVED, kExitUnresolved},
    {-ORV_SOCK_CONNECT_FAILED, kExitNoConnection},  // also the messenger service's port 139
    {-ORV_SOCK_PROXY_FAILED, kExitNoConnection},    // refused at once, or the proxy failed
    {-ORV_SOCK_TIMEOUT, kExitTimeout},              // = ORV_REASON_TIMEOUT
    {-ORV_SOCK_PROXY_AUTH, kExitRefused},
    {ORV_REASON_REFUSED, kExitRefused},  // the login, a recipient or the message
    {ORV_REASON_AUTH_UNSUPPORTED, kExitRefused},
    // An argument the library refused before any traffic: what the command line gave.
    {ORV_REASON_BAD_ARGUMENT_1, kExitUsage},
    {ORV_REASON_BAD_ARGUMENT_2, kExitUsage},
    {ORV_REASON_BAD_ARGUMENT_3, kExitUsage},
    {ORV_REASON_BAD_ARGUMENT_4, kExitUsage},
};

// Codes of one family that say more than their reason, or whose reason is their own.
struct CodeStatus {
  int code;
  int status;
};
const CodeStatus kCodes[] = {
    {ORV_MAIL_TLS_FAILED, kExitTls},
    {ORV_MAIL_NO_STARTTLS, kExitTls},
    {ORV_MAIL_BAD_TO, kExitRefused},  // also what refused recipients leave (3 when some took it)
    {ORV_WEB_TLS_FAILED, kExitTls},
    {ORV_WEB_BAD_PROXY, kExitUsage},  // proxy settings refused before connecting
    {ORV_IM_TLS_FAILED, kExitTls},
    {ORV_MAIL_DEFERRED, kExitRefused},
    {ORV_MAIL_AUTH_NEEDS_TLS, kExitRefused},
    {ORV_MAIL_ADDRESS_TOO_LONG, kExitUsage},
    {ORV_MAIL_BAD_TEXT, kExitUsage},
    {ORV_SNMP_NOT_ACKNOWLEDGED, kExitTimeout},  // no Response within the retries
    {ORV_SNMP_DISCOVERY_FAILED, kExitTimeout},  // no Report to the engine discovery
    {ORV_SNMP_AUTH_FAILED, kExitRefused},       // a usmStats Report: the user refused
    {ORV_SNMP_UNSUPPORTED_SECURITY, kExitUsage},
    {ORV_SNMP_TEXT_TOO_LONG, kExitUsage},
    {ORV_SNMP_PASSPHRASE_TOO_LONG, kExitUsage},
    {ORV_SNMP_USER_NAME_TOO_LONG, kExitUsage},
    {ORV_SNMP_BAD_ENGINE_ID, kExitUsage},
    {ORV_SNMP_ZERO_ENGINE_ID, kExitUsage},
    {ORV_SNMP_BAD_OID, kExitUsage},
    {ORV_SNMP_EX_TRAP_OID, kExitUsage},
    {ORV_WEB_RATE_LIMITED, kExitRefused},
    {ORV_WEB_SERVICE_ERROR, kExitRefused},
    {ORV_WEB_BAD_DESTINATION, kExitUsage},
    {ORV_WEB_NO_SECRET, kExitUsage},
    {ORV_WEB_TEMPLATE_FAILED, kExitUsage},
    {ORV_IM_BLOCKED, kExitRefused},  // held back after the server's rate refusal
    {ORV_WMS_INVALID_PARAMETER, kExitUsage},
    {ORV_WEB_TOKEN_REFUSED, kExitRefused},
    {ORV_MAIL_TOKEN_REFUSED, kExitRefused},           // the token endpoint's error answer
    {ORV_MAIL_TOKEN_UNREACHABLE, kExitNoConnection},  // no connection to the token endpoint
    {ORV_EVENT_TLS_FAILED, kExitTls},
    {ORV_SNMP_BAD_VAR_OID, kExitUsage},  // what the command line gave
    {ORV_SNMP_BAD_VAR_TYPE, kExitUsage},
    {ORV_SNMP_BAD_VAR_VALUE, kExitUsage},
    {ORV_SNMP_BAD_NOTIFICATION, kExitUsage},
    {ORV_SNMP_TOO_BIG, kExitUsage},
    {ORV_EVENT_BAD_OPTION, kExitUsage},
};

constexpr int kFamilySpan = 1000000;
constexpr int kHttpStatusSpan = 1000;

}  // namespace

int ExitStatusFor(int code) {
  if (code >= 0) return kExitOk;
  // An HTTP answer outside 2xx: -8200000 - status.
  if (code <= ORVNOTIFY_WEB_STATUS_BASE && code > ORVNOTIFY_WEB_STATUS_BASE - kHttpStatusSpan)
    return kExitRefused;
  for (const CodeStatus& c : kCodes)
    if (c.code == code) return c.status;
  // The SNMP v2c layer answers small negative numbers of its own, without a family.
  if (code > -kFamilySpan) return code == ORV_SNMP_EX_DESTINATION ? kExitUnresolved : kExitFailed;
  int reason = (-code) % kFamilySpan;
  for (const ReasonStatus& r : kReasons)
    if (r.reason == reason) return r.status;
  return kExitFailed;
}

const char* ExitStatusHelp() {
  return "Exit status: 0 delivered, 1 other failure, 2 usage error (an option or argument\n"
         "refused before any traffic), 3 delivered to some recipients only, 4 could not resolve,\n"
         "5 could not connect, 6 time-out, 7 refused by the server (login, recipient, HTTP\n"
         "status), 8 TLS or certificate.\n";
}

}  // namespace cli

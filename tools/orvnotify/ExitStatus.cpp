#include "ExitStatus.hpp"

#include "frame/ResultReasons.hpp"
#include "orvnotify/orvnotify.h"

namespace cli {

namespace {

// The reasons (a code is -(family * 1000000 + reason)) that every family uses alike:
// the socket's public codes and the shared refusal reasons.
struct ReasonStatus {
  int reason;
  int status;
};
const ReasonStatus kReasons[] = {
    {-ORV_SOCK_UNRESOLVED, kExitUnresolved},
    {-ORV_SOCK_CONNECT_FAILED, kExitNoConnection},  // also the messenger service's port 139
    {-ORV_SOCK_PROXY_FAILED, kExitNoConnection},
    {-ORV_SOCK_TIMEOUT, kExitTimeout},
    {-ORV_SOCK_PROXY_AUTH, kExitRefused},
    {ORV_REASON_REFUSED, kExitRefused},  // the login, a recipient or the message
    {ORV_REASON_AUTH_UNSUPPORTED, kExitRefused},
};

// Codes of one family that say more than their reason.
struct CodeStatus {
  int code;
  int status;
};
const CodeStatus kCodes[] = {
    {ORV_MAIL_TLS_FAILED, kExitTls},
    {ORV_MAIL_NO_STARTTLS, kExitTls},
    {ORV_WEB_TLS_FAILED, kExitTls},
    {ORV_IM_TLS_FAILED, kExitTls},
    {ORV_MAIL_DEFERRED, kExitRefused},
    {ORV_MAIL_AUTH_NEEDS_TLS, kExitRefused},
    {ORV_MAIL_ADDRESS_TOO_LONG, kExitUsage},
    {ORV_MAIL_BAD_TEXT, kExitUsage},
    {ORV_SNMP_NOT_ACKNOWLEDGED, kExitTimeout},
    {ORV_SNMP_DISCOVERY_FAILED, kExitTimeout},
    {ORV_SNMP_AUTH_FAILED, kExitRefused},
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
  return "Exit status: 0 delivered, 1 other failure, 2 usage error, 3 delivered to some\n"
         "recipients only, 4 could not resolve, 5 could not connect, 6 time-out, 7 refused by\n"
         "the server (login, recipient, HTTP status), 8 TLS or certificate.\n";
}

}  // namespace cli

// The front end's exit statuses, derived from result codes in one place: a table of codes
// from every family and the status a script sees.
#include "tools/orvnotify/ExitStatus.hpp"

#include <gtest/gtest.h>

#include "orvnotify/orvnotify.h"

namespace {

TEST(ExitStatus, EachCodeHasTheStatusAScriptBranchesOn) {
  struct Case {
    int code;
    int status;
  } cases[] = {
      {ORV_OK, 0},
      {ORV_WEB_BODY_CUT, 0},  // a 2xx answer with its body cut is delivered
      {ORVNOTIFY_FAMILY_MAIL + ORV_SOCK_UNRESOLVED, 4},
      {ORVNOTIFY_FAMILY_WEB + ORV_SOCK_UNRESOLVED, 4},
      {ORVNOTIFY_FAMILY_SNMP + ORV_SOCK_UNRESOLVED, 4},
      {ORV_SNMP_EX_DESTINATION, 4},
      {ORVNOTIFY_FAMILY_MAIL + ORV_SOCK_CONNECT_FAILED, 5},
      {ORVNOTIFY_FAMILY_WEB + ORV_SOCK_PROXY_FAILED, 5},
      {ORV_WMS_CONNECT_FAILED, 5},
      {ORV_MAIL_TIMEOUT, 6},
      {ORVNOTIFY_FAMILY_WEB + ORV_SOCK_TIMEOUT, 6},
      {ORV_MAIL_REFUSED, 7},
      {ORV_MAIL_AUTH_UNSUPPORTED, 7},
      {ORV_WEB_SERVER_AUTH, 7},
      {ORV_WEB_PROXY_AUTH, 7},
      {ORV_WMS_REFUSED, 7},
      {ORVNOTIFY_WEB_STATUS_BASE - 404, 7},
      {ORVNOTIFY_WEB_STATUS_BASE - 500, 7},
      {ORV_MAIL_TLS_FAILED, 8},
      {ORV_MAIL_NO_STARTTLS, 8},
      {ORV_IM_TLS_FAILED, 8},  // the Passport server's certificate refused
      {ORVNOTIFY_FAMILY_IM + ORV_SOCK_PROXY_AUTH, 7},  // a SOCKS proxy refused the login
      {ORV_MAIL_IO_FAILED, 1},
      {ORV_MAIL_FILE_FAILED, 1},
      {ORV_PAGER_PORT_FAILED, 1},
      {ORV_PRINT_SPOOLER_REFUSED, 1},
      {ORV_EVENT_REGISTRY, 1},
      {ORV_EVENT_SYSTEM - 13, 1},
      {ORV_EVENT_UNRESOLVED, 4},
      {ORV_EVENT_CONNECT_FAILED, 5},
      {ORV_EVENT_TIMEOUT, 6},
      {ORV_EVENT_TLS_FAILED, 8},
      {ORV_EVENT_SEND_FAILED, 1},
      {ORV_EVENT_BAD_OPTION, 2},
      {ORV_SNMP_BAD_VAR_OID, 2},
      {ORV_SNMP_BAD_VAR_TYPE, 2},
      {ORV_SNMP_BAD_VAR_VALUE, 2},
      {ORV_SNMP_BAD_NOTIFICATION, 2},
      {ORV_SNMP_TOO_BIG, 2},
      {ORV_SNMP_INIT_FAILED, 1},
      {ORV_SNMP_EX_SEND, 1},
      // The mail and SNMP codes that say what happened more exactly than their reason.
      {ORV_MAIL_DEFERRED, 7},
      {ORV_MAIL_AUTH_NEEDS_TLS, 7},
      {ORV_MAIL_ADDRESS_TOO_LONG, 2},
      {ORV_MAIL_BAD_TEXT, 2},
      {ORV_SNMP_NOT_ACKNOWLEDGED, 6},
      {ORV_SNMP_DISCOVERY_FAILED, 6},
      {ORV_SNMP_AUTH_FAILED, 7},
      {ORV_SNMP_TEXT_TOO_LONG, 2},
      {ORV_SNMP_PASSPHRASE_TOO_LONG, 2},
      {ORV_SNMP_USER_NAME_TOO_LONG, 2},
      {ORV_SNMP_BAD_ENGINE_ID, 2},
      {ORV_SNMP_ZERO_ENGINE_ID, 2},
      {ORV_SNMP_BAD_OID, 2},
      {ORV_SNMP_EX_TRAP_OID, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(cli::ExitStatusFor(c.code), c.status) << c.code;
}

}  // namespace

// The front end's exit statuses, derived from result codes in one place: a table of codes
// from every family and the status a script sees.
#include "tools/orvnotify/ExitStatus.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "orvnotify/orvnotify.h"
#include "orvnotify/orvnotify_outbox.h"
#include "orvnotify/orvnotify_sms.h"

namespace {

// Pins the mapping from result codes to exit statuses from two sides. The first test feeds chosen
// codes to cli::ExitStatusFor, among them sums and differences that have no constant of their own.
// The second expands the code lists of the public headers and matches them by name against a
// table, in both directions, so that neither a new code nor a dropped one goes unnoticed. It ends
// by combining socket codes with family bases, where the status must not depend on the family.
TEST(ExitStatus, EachCodeHasTheStatusAScriptBranchesOn) {
  struct Case {
    // Not always a named constant. ORVNOTIFY_WEB_STATUS_BASE - 404 carries an HTTP status,
    // ORV_EVENT_SYSTEM - 13 carries a system error number, and a family base plus an ORV_SOCK_
    // code says which channel met a socket failure. The mapping therefore has to recognise ranges
    // and offsets as well as single values.
    int code;
    // The statuses follow what a script can act on: 4 for a name that does not resolve, 5 for a
    // failed connection, 6 for a time-out, 7 for a refusal, 8 for TLS and 2 for a bad argument. 0
    // covers delivery, even with the answer's body cut, and 1 takes the rest, such as file,
    // registry and spooler failures.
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
      {ORV_WMS_TIMEOUT, 6},
      {ORV_SNMP_TIMEOUT, 6},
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
  // The code is printed on failure because the row's constant name is no longer available here,
  // and the two statuses alone would not identify the row.
  for (const Case& c : cases) EXPECT_EQ(cli::ExitStatusFor(c.code), c.status) << c.code;
}

// The audit: every public code of every family and the status of what it means. A code
// added to a family's list must be added here, and to the mapping when it is a time-out,
// a refusal, TLS, a name, a connection or a bad argument.
TEST(ExitStatus, EveryPublicCodeIsClassified) {
  // Keyed by the constant's spelling, so that a row can be matched with the code lists. A std::map
  // silently keeps one of two rows with the same name, so each name must be listed once. The
  // status follows the meaning, not the wording of the name: ORV_MAIL_BAD_FROM is a bad argument
  // with 2, while ORV_MAIL_BAD_TO counts as a refusal with 7.
  const std::map<std::string, int> expected = {
      {"ORV_MAIL_NO_MEMORY", 1},
      {"ORV_MAIL_NO_SENDER_OBJECT", 1},
      {"ORV_MAIL_SOCKET_FAILED", 1},
      {"ORV_MAIL_BAD_FROM", 2},
      {"ORV_MAIL_BAD_TO", 7},
      {"ORV_MAIL_BAD_ARGUMENT", 2},
      {"ORV_MAIL_BAD_SERVER", 2},
      {"ORV_MAIL_BAD_GREETING", 1},
      {"ORV_MAIL_IO_FAILED", 1},
      {"ORV_MAIL_UNEXPECTED_REPLY", 1},
      {"ORV_MAIL_TIMEOUT", 6},
      {"ORV_MAIL_REFUSED", 7},
      {"ORV_MAIL_AUTH_UNSUPPORTED", 7},
      {"ORV_MAIL_FILE_FAILED", 1},
      {"ORV_MAIL_CALLBACK_FAILED", 1},
      {"ORV_MAIL_NO_STARTTLS", 8},
      {"ORV_MAIL_TLS_FAILED", 8},
      {"ORV_MAIL_TOKEN_REFUSED", 7},
      {"ORV_MAIL_TOKEN_UNREACHABLE", 5},
      {"ORV_MAIL_TOKEN_UNAVAILABLE", 1},
      {"ORV_MAIL_DEFERRED", 7},
      {"ORV_MAIL_ADDRESS_TOO_LONG", 2},
      {"ORV_MAIL_AUTH_NEEDS_TLS", 7},
      {"ORV_MAIL_BAD_TEXT", 2},
      {"ORV_WEB_BODY_CUT", 0},
      {"ORV_WEB_LEFT_OUT", 0},
      {"ORV_WEB_NO_SENDER", 1},
      {"ORV_WEB_CREATE_FAILED", 1},
      {"ORV_WEB_BAD_REQUEST", 2},
      {"ORV_WEB_BAD_HOST", 2},
      {"ORV_WEB_BAD_PROXY", 2},
      {"ORV_WEB_NO_EXCHANGE", 1},
      {"ORV_WEB_PROXY_FAILED", 5},
      {"ORV_WEB_NO_STATUS", 1},
      {"ORV_WEB_SERVER_AUTH", 7},
      {"ORV_WEB_PROXY_AUTH", 7},
      {"ORV_WEB_TLS_FAILED", 8},
      {"ORV_WEB_BAD_STATUS_LINE", 1},
      {"ORV_WEB_BAD_CHUNK", 1},
      {"ORV_WEB_BAD_CONTENT_LENGTH", 1},
      {"ORV_WEB_HEADER_TOO_LONG", 1},
      {"ORV_WEB_BAD_HEADER", 1},
      {"ORV_WEB_RATE_LIMITED", 7},
      {"ORV_WEB_SERVICE_ERROR", 7},
      {"ORV_WEB_BAD_DESTINATION", 2},
      {"ORV_WEB_NO_SECRET", 2},
      {"ORV_WEB_TEMPLATE_FAILED", 2},
      {"ORV_IM_MESSAGE_CUT", 0},
      {"ORV_IM_NO_SENDER", 1},
      {"ORV_IM_CREATE_FAILED", 1},
      {"ORV_IM_PASSPORT_FAILED", 1},
      {"ORV_IM_BAD_ACCOUNT", 2},
      {"ORV_IM_BAD_DESTINATION", 2},
      {"ORV_IM_NO_SERVER", 1},
      {"ORV_IM_IO_FAILED", 1},
      {"ORV_IM_UNEXPECTED", 1},
      {"ORV_IM_NOT_REACHED", 1},
      {"ORV_IM_TIMEOUT", 6},
      {"ORV_IM_REFUSED", 7},
      {"ORV_IM_BLOCKED", 7},
      {"ORV_IM_NOT_SUPPORTED", 1},
      {"ORV_SNMP_NOT_SENT", 1},
      {"ORV_SNMP_NO_MEMORY", 1},
      {"ORV_SNMP_INIT_FAILED", 1},
      {"ORV_SNMP_MISSING_ARGUMENT", 2},
      {"ORV_SNMP_SEND_FAILED", 1},
      {"ORV_SNMP_EX_STARTUP", 1},
      {"ORV_SNMP_EX_SESSION", 1},
      {"ORV_SNMP_EX_SOURCE", 1},
      {"ORV_SNMP_EX_DESTINATION", 4},
      {"ORV_SNMP_EX_CONTEXT", 1},
      {"ORV_SNMP_EX_BINDING_LIST", 1},
      {"ORV_SNMP_EX_UPTIME_OID", 1},
      {"ORV_SNMP_EX_UPTIME_BINDING", 1},
      {"ORV_SNMP_EX_TRAPOID_OID", 1},
      {"ORV_SNMP_EX_TRAP_OID", 2},
      {"ORV_SNMP_EX_TRAPOID_BINDING", 1},
      {"ORV_SNMP_EX_TEXT_NAME", 1},
      {"ORV_SNMP_EX_TEXT_BINDING", 1},
      {"ORV_SNMP_EX_PDU", 1},
      {"ORV_SNMP_EX_SEND", 1},
      {"ORV_SNMP_EX_NO_MEMORY", 1},
      {"ORV_SNMP_NOT_ACKNOWLEDGED", 6},
      {"ORV_SNMP_TIMEOUT", 6},
      {"ORV_SNMP_AUTH_FAILED", 7},
      {"ORV_SNMP_DISCOVERY_FAILED", 6},
      {"ORV_SNMP_UNSUPPORTED_SECURITY", 2},
      {"ORV_SNMP_TEXT_TOO_LONG", 2},
      {"ORV_SNMP_PASSPHRASE_TOO_LONG", 2},
      {"ORV_SNMP_USER_NAME_TOO_LONG", 2},
      {"ORV_SNMP_BAD_ENGINE_ID", 2},
      {"ORV_SNMP_ZERO_ENGINE_ID", 2},
      {"ORV_SNMP_BAD_OID", 2},
      {"ORV_EVENT_NO_MEMORY", 1},
      {"ORV_EVENT_NOT_OPEN", 1},
      {"ORV_EVENT_BAD_SOURCE", 2},
      {"ORV_EVENT_BAD_STRING", 2},
      {"ORV_EVENT_FILE_TOO_LONG", 2},
      {"ORV_EVENT_REGISTRY", 1},
      {"ORV_EVENT_MESSAGE_FILE", 1},
      {"ORV_EVENT_SYSTEM", 1},
      {"ORV_PAGER_NO_MEMORY", 1},
      {"ORV_PAGER_MODEM_FAILED", 1},
      {"ORV_PAGER_BAD_ARGUMENT", 2},
      {"ORV_PAGER_PORT_FAILED", 1},
      {"ORV_PAGER_DIAL_FAILED", 1},
      {"ORV_PRINT_NO_MEMORY", 1},
      {"ORV_PRINT_NO_DEVICE", 1},
      {"ORV_PRINT_BAD_COLUMNS", 2},
      {"ORV_PRINT_INVALID_PARAMETER", 2},
      {"ORV_PRINT_NO_COLUMNS", 1},
      {"ORV_PRINT_SPOOLER_REFUSED", 1},
      {"ORV_PRINT_NOT_INSTALLED", 1},
      {"ORV_WMS_BAD_NAME_LENGTH", 1},
      {"ORV_WMS_SOCKET_FAILED", 1},
      {"ORV_WMS_CONNECT_FAILED", 5},
      {"ORV_WMS_SEND_FAILED", 1},
      {"ORV_WMS_RECV_FAILED", 1},
      {"ORV_WMS_BAD_REPLY", 1},
      {"ORV_WMS_TIMEOUT", 6},
      {"ORV_WMS_REFUSED", 7},
      {"ORV_WMS_INVALID_PARAMETER", 2},
      {"ORV_OUTBOX_NO_MEMORY", 1},
      {"ORV_OUTBOX_BAD_CHANNEL", 2},
      {"ORV_OUTBOX_BAD_PAYLOAD", 2},
      {"ORV_OUTBOX_BAD_ARGUMENT", 2},
      {"ORV_OUTBOX_NO_DRIVER", 1},
      {"ORV_OUTBOX_STORE_OPEN", 1},
      {"ORV_OUTBOX_STORE_CORRUPT", 1},
      {"ORV_OUTBOX_STORE_BUSY", 1},
      {"ORV_OUTBOX_STORE_FAILED", 1},
      {"ORV_OUTBOX_NOT_FOUND", 1},
      {"ORV_OUTBOX_STORE_FOREIGN", 1},
      {"ORV_OUTBOX_CANCELLED", 1},
      {"ORV_OUTBOX_TOO_LARGE", 1},
      {"ORV_WEB_TOKEN_REFUSED", 7},
      {"ORV_IM_TLS_FAILED", 8},
      {"ORV_SNMP_BAD_VAR_OID", 2},
      {"ORV_SNMP_BAD_VAR_TYPE", 2},
      {"ORV_SNMP_BAD_VAR_VALUE", 2},
      {"ORV_SNMP_BAD_NOTIFICATION", 2},
      {"ORV_SNMP_TOO_BIG", 2},
      {"ORV_EVENT_UNRESOLVED", 4},
      {"ORV_EVENT_CONNECT_FAILED", 5},
      {"ORV_EVENT_SEND_FAILED", 1},
      {"ORV_EVENT_TIMEOUT", 6},
      {"ORV_EVENT_BAD_OPTION", 2},
      {"ORV_EVENT_TLS_FAILED", 8},
  };
  // Pairs the spelling, which finds the row in expected, with the number that is passed to the
  // mapping. A failure prints both.
  struct Code {
    const char* name;
    int value;
  };
// Each code list applies the macro it is given to its entries. #name yields the identifier as
// text, which becomes the lookup key, and the text argument is dropped. The comma at the end of
// the expansion lets the lists stand side by side in one initializer.
#define ORV_AUDIT_CODE(name, value, text) {#name, value},
  // Nine lists feed one array. A family whose list is not named here is not audited by the loop,
  // so a new family has to be added to this initializer as well as to the table.
  const Code codes[] = {ORVNOTIFY_MAIL_CODES(ORV_AUDIT_CODE) ORVNOTIFY_WEB_CODES(ORV_AUDIT_CODE)
                            ORVNOTIFY_IM_CODES(ORV_AUDIT_CODE) ORVNOTIFY_SNMP_CODES(ORV_AUDIT_CODE)
                                ORVNOTIFY_EVENT_CODES(ORV_AUDIT_CODE) ORVNOTIFY_PAGER_CODES(ORV_AUDIT_CODE)
                                    ORVNOTIFY_PRINT_CODES(ORV_AUDIT_CODE) ORVNOTIFY_WMS_CODES(ORV_AUDIT_CODE)
                                        ORVNOTIFY_OUTBOX_CODES(ORV_AUDIT_CODE)};
#undef ORV_AUDIT_CODE
  // Collects the names the headers define, for the reverse check after the loop. A name is
  // recorded before its row is looked up, so a code without a row still counts as seen.
  std::set<std::string> seen;
  for (const Code& c : codes) {
    seen.insert(c.name);
    auto row = expected.find(c.name);
    if (row == expected.end()) {
      // ADD_FAILURE does not end the test, so one run reports all the codes that lack a row. The
      // continue is needed because row is the end iterator here and must not be dereferenced.
      ADD_FAILURE() << c.name << " (" << c.value << ") is not in the audit: give it its exit status here";
      continue;
    }
    EXPECT_EQ(cli::ExitStatusFor(c.value), row->second) << c.name << " " << c.value;
  }
  // The reverse direction: a row whose code was removed or renamed has a count of 0. The loop
  // above cannot notice it, since it looks up only the names that the headers still list.
  for (const auto& row : expected) EXPECT_EQ(seen.count(row.first), 1u) << row.first << " is no longer a code";
  // Family and socket codes, in every family.
  for (int family : {ORVNOTIFY_FAMILY_MAIL, ORVNOTIFY_FAMILY_WEB, ORVNOTIFY_FAMILY_IM, ORVNOTIFY_FAMILY_SNMP,
                     ORVNOTIFY_FAMILY_WMS, ORVNOTIFY_FAMILY_EVENT}) {
    // Six families times six socket codes make 36 checks. The same offset must give the same
    // status whatever base it is added to, so a mapping that knew only the mail and web bases
    // would fail for the other four.
    EXPECT_EQ(cli::ExitStatusFor(family + ORV_SOCK_UNRESOLVED), 4) << family;
    EXPECT_EQ(cli::ExitStatusFor(family + ORV_SOCK_CONNECT_FAILED), 5) << family;
    EXPECT_EQ(cli::ExitStatusFor(family + ORV_SOCK_PROXY_FAILED), 5) << family;
    EXPECT_EQ(cli::ExitStatusFor(family + ORV_SOCK_TIMEOUT), 6) << family;
    EXPECT_EQ(cli::ExitStatusFor(family + ORV_SOCK_PROXY_AUTH), 7) << family;
    // A plain I/O failure belongs to none of the classes a script branches on and stays at 1, so
    // the mapping cannot treat every socket code as a connection failure.
    EXPECT_EQ(cli::ExitStatusFor(family + ORV_SOCK_IO_FAILED), 1) << family;
  }
}

}  // namespace

// A caller's SNMPv3 user (ORV_SnmpUser) checked and turned into keys localized to one
// engine. Deriving a key hashes a mebibyte (RFC 3414 A.2), so localized keys are kept
// in a small process-wide cache keyed by a keyed digest of protocol, passphrase and
// engine ID: the passphrases themselves are not kept, and every key is wiped when it
// leaves the cache or the process. Safe on any thread.
#pragma once

#include <string>

#include "orvnotify/orvnotify_snmp.h"
#include "source/notify/snmp/SnmpV3Message.hpp"

namespace snmpv3 {

constexpr size_t kMaxUserName = 32;  // SnmpAdminString (SIZE(1..32)), RFC 3414 section 2.4

// 0, ORV_SNMP_MISSING_ARGUMENT (no user or name), ORV_SNMP_USER_NAME_TOO_LONG (over 32
// octets), ORV_SNMP_PASSPHRASE_TOO_LONG (over 256 characters) or
// ORV_SNMP_UNSUPPORTED_SECURITY (unknown protocol, privacy without authentication, a
// passphrase missing or under 8 characters).
int CheckUser(const ORV_SnmpUser* user);

// The user's keys localized to engineId (a checked user). False when a key cannot be made.
bool UserKeys(const ORV_SnmpUser& user, const std::string& engineId, SecurityKeys* keys);

}  // namespace snmpv3

// The identifier of a v2c notification (snmpTrapOID.0, RFC 3416 4.2.6): the enterprise
// and the caller's suffix joined by a dot. A text longer than kMaxJoinedOidChars is
// refused, never cut: a cut identifier names another trap.
#pragma once

#include <string>

namespace snmp {

// "enterprise.suffix" into *joined; false when it is longer than kMaxJoinedOidChars.
bool JoinTrapOid(const char* enterprise, const char* suffix, std::string* joined);

}  // namespace snmp

// Joining the v2c trap identifier; its arcs are checked by ber::ParseOid (at most 128).
#include "source/notify/snmp/SNMPTrapOid.hpp"

#include "frame/DebugTrace.hpp"
#include "source/notify/snmp/SNMPLimits.hpp"

namespace snmp {

bool JoinTrapOid(const char* enterprise, const char* suffix, std::string* joined) {
  *joined = std::string(enterprise != nullptr ? enterprise : "") + "." + (suffix != nullptr ? suffix : "");
  if (joined->size() <= kMaxJoinedOidChars) return true;
  DebugTrace(ORV_TRACE_ERROR, "SNMP::JoinTrapOid", "trap identifier of %zu characters is longer than %zu\n",
             joined->size(), kMaxJoinedOidChars);
  joined->clear();
  return false;
}

}  // namespace snmp

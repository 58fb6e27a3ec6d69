// CSNMPTrapImpl::SendTrap with typed bindings: the object's community, specific-trap
// number and text bindings, through SendSNMPNotification (version 1).
#include <string>
#include <vector>

#include "source/notify/snmp/SNMPTrapImpl.hpp"
#include "source/notify/snmp/SnmpNotifications.hpp"

namespace {
const char kEnterprise[] = "1.3.6.1.4.1.5931.141";
}

int CSNMPTrapImpl::SendTrap(const char* address, const char* enterprise, int genericTrap,
                            const ORV_SnmpVarBind* vars, unsigned count) {
  if (count > 0 && vars == nullptr) return ORV_SNMP_MISSING_ARGUMENT;
  if (m_communityTooLong) return ORV_SNMP_MISSING_ARGUMENT;
  if (m_textCut) return ORV_SNMP_TEXT_TOO_LONG;
  // The fallback also names the text bindings below, because the loop reads the same variable.
  if (enterprise == nullptr || *enterprise == '\0') enterprise = kEnterprise;
  std::vector<ORV_SnmpVarBind> all(vars, vars + count);
  // Text lines follow the caller's bindings: two vars and three lines give a varCount of 5. The
  // entries borrow their strings from m_bindings, so the lines must stay untouched until
  // SendNotification returns.
  for (int i = 0; i < SentenceCount(); ++i) all.push_back({enterprise, 's', Sentence(i).c_str()});
  ORV_SnmpNotification n{};
  n.destination = address;
  n.version = 1;
  n.community = m_community;
  n.enterprise = enterprise;
  n.genericTrap = genericTrap;
  n.specificTrap = m_fields.specificTrap;
  n.vars = all.data();
  n.varCount = static_cast<unsigned>(all.size());
  int rc = snmp::SendNotification(n, Deadline::In(m_timeoutMs));
  // Lines are dropped only after a successful send; after a failure they stay, and the next send
  // carries them again.
  if (rc == ORV_OK) ResetBuffer();
  return rc;
}

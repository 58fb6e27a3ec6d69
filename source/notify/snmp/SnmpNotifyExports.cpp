// The C exports of SNMPv3 traps and of informs: arguments checked, the enterprise
// defaulted, then the senders of SnmpNotifications.hpp behind the exception edge.
#include "frame/ExportEdge.hpp"
#include "orvnotify/orvnotify_snmp.h"
#include "source/notify/snmp/SnmpNotifications.hpp"

namespace {

const char kDefaultEnterprise[] = ".1.3.6.1.4.1.5931";

// Only a null enterprise gets the default; an empty one goes on as given, and so do an empty
// suffix and an empty text. The default is a static array, so the pointer stored in n stays valid
// for the whole send. The senders take n as const, so this must run before them.
bool Complete(snmp::Notification* n) {
  if (n->destination == nullptr || *n->destination == '\0' || n->suffix == nullptr || n->text == nullptr)
    return false;
  if (n->enterprise == nullptr) n->enterprise = kDefaultEnterprise;
  return true;
}

// Zero retries is allowed, but the wait must be at least 1 ms. In the two Within exports this
// checks attemptMs; their timeoutMs is not checked here and goes to Deadline::In as given.
bool GoodPatience(int retries, int timeoutMs) { return retries >= 0 && retries <= 100 && timeoutMs > 0; }

}  // namespace

// The user is not looked at here, not even for null: SendTrapV3 starts with CheckUser and returns
// its code. A missing destination, suffix or text is therefore reported before a bad user.
extern "C" ORVNOTIFY_API int SendSNMPTrapV3(const char* destination, const ORV_SnmpUser* user, const char* enterprise,
                                            const char* suffix, const char* text) {
  // The null bindings make the sender build them from enterprise, suffix and text.
  snmp::Notification n{destination, enterprise, suffix, text, nullptr, Deadline()};
  if (!Complete(&n)) return ORV_SNMP_MISSING_ARGUMENT;
  return ExportEdge(ORV_SNMP_NO_MEMORY, [&] { return snmp::SendTrapV3(n, user); });
}

extern "C" ORVNOTIFY_API int SendSNMPInform(const char* destination, const char* community, const char* enterprise,
                                            const char* suffix, const char* text, int retries, int timeoutMs) {
  snmp::Notification n{destination, enterprise, suffix, text, nullptr, Deadline()};
  if (!Complete(&n) || community == nullptr || !GoodPatience(retries, timeoutMs)) return ORV_SNMP_MISSING_ARGUMENT;
  return ExportEdge(ORV_SNMP_NO_MEMORY, [&] { return snmp::SendInformV2c(n, community, retries, timeoutMs); });
}

extern "C" ORVNOTIFY_API int SendSNMPInformV3(const char* destination, const ORV_SnmpUser* user,
                                              const char* enterprise, const char* suffix, const char* text,
                                              int retries, int timeoutMs) {
  snmp::Notification n{destination, enterprise, suffix, text, nullptr, Deadline()};
  if (!Complete(&n) || !GoodPatience(retries, timeoutMs)) return ORV_SNMP_MISSING_ARGUMENT;
  return ExportEdge(ORV_SNMP_NO_MEMORY, [&] { return snmp::SendInformV3(n, user, retries, timeoutMs); });
}

// Two limits work together: attemptMs is for one attempt, timeoutMs for the whole call. With
// attemptMs 2000 and timeoutMs 5000, waiting ends at the 5 second mark even if retries are left.
extern "C" ORVNOTIFY_API int SendSNMPInformWithin(const char* destination, const char* community, const char* enterprise,
                                                  const char* suffix, const char* text, int retries, int attemptMs,
                                                  int timeoutMs) {
  snmp::Notification n{destination, enterprise, suffix, text, nullptr, Deadline()};
  if (!Complete(&n) || community == nullptr || !GoodPatience(retries, attemptMs)) return ORV_SNMP_MISSING_ARGUMENT;
  n.deadline = Deadline::In(timeoutMs);
  return ExportEdge(ORV_SNMP_NO_MEMORY, [&] { return snmp::SendInformV2c(n, community, retries, attemptMs); });
}

extern "C" ORVNOTIFY_API int SendSNMPInformV3Within(const char* destination, const ORV_SnmpUser* user,
                                                    const char* enterprise, const char* suffix, const char* text,
                                                    int retries, int attemptMs, int timeoutMs) {
  snmp::Notification n{destination, enterprise, suffix, text, nullptr, Deadline()};
  if (!Complete(&n) || !GoodPatience(retries, attemptMs)) return ORV_SNMP_MISSING_ARGUMENT;
  // Set after the checks, so a rejected call starts no clock, and before the send, because the
  // sender reads the deadline from n.
  n.deadline = Deadline::In(timeoutMs);
  return ExportEdge(ORV_SNMP_NO_MEMORY, [&] { return snmp::SendInformV3(n, user, retries, attemptMs); });
}

// The C exports of the SNMP trap senders: SNMPv1 through CSNMPTrap, SNMPv2c through
// SendTrapV2.
#include <cstdarg>
#include <cstdio>

#include "frame/DebugTrace.hpp"
#include "frame/ExportEdge.hpp"
#include "orvnotify/CSNMPTrap.hpp"
#include "orvnotify/orvnotify_snmp.h"
#include "source/notify/snmp/SNMPTrapEx.hpp"

namespace {

// SendSNMPTrapEx and SendSNMPTrapEx2 use this enterprise for each trap,
// SendSNMPTrapExWithEnterprise only when given null.
const char kDefaultEnterprise[] = ".1.3.6.1.4.1.5931";

// Arguments the sender cannot do without are refused first.
int SendTrapV2Checked(const char* destination, const char* enterprise, const char* suffix,
                      const char* community, const char* text) {
  if (destination == nullptr || suffix == nullptr || community == nullptr || text == nullptr)
    return ORV_SNMP_MISSING_ARGUMENT;
  // A null enterprise is the one missing argument that is replaced and not refused.
  if (enterprise == nullptr) enterprise = kDefaultEnterprise;
  return ExportEdge(ORV_SNMP_EX_NO_MEMORY,
                    [&] { return SendTrapV2(destination, enterprise, suffix, community, text); });
}

}  // namespace

// The texts after community must end with a null const char pointer; the loop has no other way to
// find the end of the list.
extern "C" ORVNOTIFY_API int SendSNMPTrap(const char* address, unsigned long trapType, const char* community,
                                          ...) {
  // Returning before va_start means there is no va_end to pair on this path.
  if (address == nullptr || community == nullptr) return ORV_SNMP_MISSING_ARGUMENT;
  va_list texts;
  va_start(texts, community);
  // The sending runs inside ExportEdge so that control comes back here and va_end is reached
  // before the result is returned.
  int rc = ExportEdge(ORV_SNMP_NO_MEMORY, [&] {
    // The community is the receiver's shared secret: the trace shows only that one was given.
    DebugTrace(ORV_TRACE_INFO, "SendSNMPTrap", "IP=%s,Community=%s, TrapType=%lXH\n", address,
               *community ? "(hidden)" : "", trapType);
    CSNMPTrap trap;
    trap.SetConfig(trapType, community);
    trap.ResetBuffer();
    // If the first argument is already null, no text is stored and SendTrap answers
    // ORV_SNMP_MISSING_ARGUMENT.
    for (const char* text = va_arg(texts, const char*); text != nullptr; text = va_arg(texts, const char*))
      trap.InsertOneSentence(text);
    return trap.SendTrap(address);
  });
  va_end(texts);
  return rc;
}

// Does no work: the C senders here release their session or trap object before they return.
extern "C" ORVNOTIFY_API int QuitSNMPNotify(void) { return 1; }

extern "C" ORVNOTIFY_API int SendSNMPTrapEx(const char* destination, int number, const char* community,
                                            const char* text) {
  // The longest result takes 18 bytes: six for the prefix, eleven for the smallest int and the
  // terminator. Number 7 gives 141.0.7.
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "141.0.%d", number);
  return SendTrapV2Checked(destination, kDefaultEnterprise, suffix, community, text);
}

extern "C" ORVNOTIFY_API int SendSNMPTrapEx2(const char* destination, const char* suffix,
                                             const char* community, const char* text) {
  // The caller's suffix is appended to the enterprise as it stands, without the 141.0. prefix that
  // SendSNMPTrapEx adds.
  return SendTrapV2Checked(destination, kDefaultEnterprise, suffix, community, text);
}

extern "C" ORVNOTIFY_API int SendSNMPTrapExWithEnterprise(const char* destination, const char* enterprise,
                                                          const char* suffix, const char* community,
                                                          const char* text) {
  return SendTrapV2Checked(destination, enterprise, suffix, community, text);
}

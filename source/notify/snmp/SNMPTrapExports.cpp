// The C exports of the SNMPv1 trap sender.
#include <cstdarg>

#include "frame/DebugTrace.hpp"
#include "orvnotify/CSNMPTrap.hpp"
#include "orvnotify/orvnotify_snmp.h"

extern "C" ORVNOTIFY_API int SendSNMPTrap(const char* address, unsigned long trapType, const char* community,
                                          ...) {
  if (address == nullptr || community == nullptr) return ORV_SNMP_MISSING_ARGUMENT;
  // The community is the receiver's shared secret: the trace shows only that one was given.
  DebugTrace(ORV_TRACE_INFO, "SendSNMPTrap", "IP=%s,Community=%s, TrapType=%lXH\n", address,
             *community ? "(hidden)" : "", trapType);
  CSNMPTrap trap;
  trap.SetConfig(trapType, community);
  trap.ResetBuffer();
  va_list texts;
  va_start(texts, community);
  for (const char* text = va_arg(texts, const char*); text != nullptr; text = va_arg(texts, const char*))
    trap.InsertOneSentence(text);
  va_end(texts);
  return trap.SendTrap(address);
}

extern "C" ORVNOTIFY_API int QuitSNMPNotify(void) { return 1; }

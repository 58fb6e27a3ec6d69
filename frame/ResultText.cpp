// ORVNotifyResultText: one meaning per result code, made from the code lists of the
// public headers. A code without an entry of its own is explained from its parts:
// the family, then a socket code added to the family base, then the reason pattern
// that every family shares (ResultReasons.hpp).
#include <cstddef>

#include "frame/ResultReasons.hpp"
#include "orvnotify/orvnotify.h"

namespace {

struct Entry {
  int code;
  const char* text;
};

#define ORV_ROW(name, value, text) {(value), (text)},
const Entry kEntries[] = {
    ORVNOTIFY_FRAME_CODES(ORV_ROW)   //
    ORVNOTIFY_PRINT_CODES(ORV_ROW)   //
    ORVNOTIFY_PAGER_CODES(ORV_ROW)   //
    ORVNOTIFY_MAIL_CODES(ORV_ROW)    //
    ORVNOTIFY_SNMP_CODES(ORV_ROW)    //
    ORVNOTIFY_EVENT_CODES(ORV_ROW)   //
    ORVNOTIFY_IM_CODES(ORV_ROW)      //
    ORVNOTIFY_WEB_CODES(ORV_ROW)     //
    ORVNOTIFY_SMS_CODES(ORV_ROW)     //
    ORVNOTIFY_WMS_CODES(ORV_ROW)     //
    ORVNOTIFY_OUTBOX_CODES(ORV_ROW)  //
    ORVNOTIFY_DESTINATION_CODES(ORV_ROW)  //
};
const Entry kSocket[] = {ORVNOTIFY_SOCKET_CODES(ORV_ROW)};
const Entry kReasons[] = {ORV_SHARED_REASONS(ORV_ROW)};
#undef ORV_ROW

// The distance between two family bases: a failure is -(F * kFamilySpan + reason).
constexpr long kFamilySpan = -ORVNOTIFY_FAMILY_PRINTER;
const long kFamilies[] = {ORVNOTIFY_FAMILY_PRINTER, ORVNOTIFY_FAMILY_OUTBOX, ORVNOTIFY_FAMILY_PAGER, ORVNOTIFY_FAMILY_MAIL,
                          ORVNOTIFY_FAMILY_SNMP,    ORVNOTIFY_FAMILY_EVENT, ORVNOTIFY_FAMILY_IM,
                          ORVNOTIFY_FAMILY_WEB,     ORVNOTIFY_FAMILY_WMS,   ORVNOTIFY_FAMILY_DESTINATION};

const char* Find(const Entry* table, size_t n, int code) {
  for (size_t i = 0; i < n; ++i)
    if (table[i].code == code) return table[i].text;
  return nullptr;
}

bool IsFamily(long base) {
  for (long family : kFamilies)
    if (family == base) return true;
  return false;
}

}  // namespace

extern "C" ORVNOTIFY_API const char* ORVNotifyResultText(int code) {
  if (const char* t = Find(kEntries, sizeof kEntries / sizeof kEntries[0], code)) return t;
  if (code > 0) return "success (a count or warning)";
  if (code > -kFamilySpan) {
    const char* t = Find(kSocket, sizeof kSocket / sizeof kSocket[0], code);
    return t ? t : "unknown result code";
  }
  // Long arithmetic: -INT_MIN does not fit an int.
  long magnitude = -static_cast<long>(code);
  long base = -(magnitude / kFamilySpan) * kFamilySpan;
  int reason = static_cast<int>(magnitude % kFamilySpan);
  if (!IsFamily(base)) return "unknown result code";
  if (base == ORVNOTIFY_FAMILY_WEB && code <= ORVNOTIFY_WEB_STATUS_BASE)
    return "the web server answered with an HTTP failure status";
  if (base == ORVNOTIFY_FAMILY_EVENT && code <= ORV_EVENT_SYSTEM)
    return "the system refused the event-log operation";
  if (const char* t = Find(kSocket, sizeof kSocket / sizeof kSocket[0], -reason)) return t;
  if (const char* t = Find(kReasons, sizeof kReasons / sizeof kReasons[0], reason)) return t;
  return "unknown result code";
}

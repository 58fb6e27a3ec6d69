// ORVNotifyResultText: one meaning per result code, made from the code lists of the
// public headers. A code without an entry of its own is explained from its parts:
// the family, then a socket code added to the family base, then the reason pattern
// that every family shares.
#include <cstddef>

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
};
const Entry kSocket[] = {ORVNOTIFY_SOCKET_CODES(ORV_ROW)};
#undef ORV_ROW

// Reasons shared by every family (the e-mail family defines them all).
const Entry kReasons[] = {
    {1, "out of memory"},
    {2, "the channel's sender or implementation object is missing"},
    {7, "the socket could not be created"},
    {21, "an argument is missing, empty or too long"},
    {22, "an argument is missing, empty or too long"},
    {23, "an argument is missing, empty or too long"},
    {24, "an argument is missing, empty or too long"},
    {26, "the peer's greeting is not the expected one"},
    {28, "sending or receiving failed"},
    {29, "the peer answered with an unexpected reply"},
    {31, "the peer did not answer in time"},
    {32, "the peer refused the request"},
    {34, "the requested authentication method is not offered"},
    {41, "a local file cannot be opened or read"},
    {42, "the caller's data callback reported an error"},
    {9999, "this kind of channel or function is not supported"},
};

const char* Find(const Entry* table, size_t n, int code) {
  for (size_t i = 0; i < n; ++i)
    if (table[i].code == code) return table[i].text;
  return nullptr;
}

}  // namespace

extern "C" ORVNOTIFY_API const char* ORVNotifyResultText(int code) {
  if (const char* t = Find(kEntries, sizeof kEntries / sizeof kEntries[0], code)) return t;
  if (code > 0) return "success (a count or warning)";
  if (code > -1000000) {
    const char* t = Find(kSocket, sizeof kSocket / sizeof kSocket[0], code);
    return t ? t : "unknown result code";
  }
  // Long arithmetic: -INT_MIN does not fit an int.
  long magnitude = -static_cast<long>(code);
  long family = magnitude / 1000000;
  int reason = static_cast<int>(magnitude % 1000000);
  if (family < 1 || family > 9 || family == 2) return "unknown result code";
  if (family == 8 && reason >= 200000) return "the web server answered with an HTTP failure status";
  if (family == 6 && reason >= 100000) return "the system refused the event-log operation";
  if (const char* t = Find(kSocket, sizeof kSocket / sizeof kSocket[0], -reason)) return t;
  if (const char* t = Find(kReasons, sizeof kReasons / sizeof kReasons[0], reason)) return t;
  return "unknown result code";
}

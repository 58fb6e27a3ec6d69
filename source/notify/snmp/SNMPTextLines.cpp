/*
 * Walks a text buffer and hands each non-empty run between CR and LF characters to a callback,
 * which returns false to stop.
 */
#include "source/notify/snmp/SNMPTextLines.hpp"

namespace snmp {

void ForEachLine(const char* text, size_t length, const std::function<bool(const char*, size_t)>& take) {
  size_t at = 0;
  while (at < length) {
    while (at < length && (text[at] == '\r' || text[at] == '\n')) ++at;
    size_t start = at;
    while (at < length && text[at] != '\r' && text[at] != '\n') ++at;
    if (at > start && !take(text + start, at - start)) return;
  }
}

}  // namespace snmp

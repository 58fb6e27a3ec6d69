// Splitting a trap's text into the lines that become its bindings: runs of CR and LF
// separate lines, and empty lines are dropped.
#pragma once

#include <cstddef>

namespace snmp {

// Calls take(line, length) for each line of text[0, length) in order, until take
// returns false. A template, not std::function: a trap per call is cheap enough that
// one allocation for the callback shows.
template <typename Take>
void ForEachLine(const char* text, size_t length, Take&& take) {
  size_t at = 0;
  while (at < length) {
    while (at < length && (text[at] == '\r' || text[at] == '\n')) ++at;
    const size_t start = at;
    while (at < length && text[at] != '\r' && text[at] != '\n') ++at;
    if (at > start && !take(text + start, at - start)) return;
  }
}

}  // namespace snmp

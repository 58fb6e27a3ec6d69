// Splitting a trap's text into the lines that become its bindings: runs of CR and LF
// separate lines, and empty lines are dropped.
#pragma once

#include <cstddef>
#include <functional>

namespace snmp {

// Calls take(line, length) for each line of text[0, length) in order, until take
// returns false.
void ForEachLine(const char* text, size_t length, const std::function<bool(const char*, size_t)>& take);

}  // namespace snmp

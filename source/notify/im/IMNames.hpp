// Account names and destination lists of the IM channel: trimming, lower-casing
// (ASCII only) and the refusal of control characters, which no IM network allows in a
// name and which could end a protocol line early.
#pragma once

#include <string>

namespace im {

// text without the bytes of set at both ends.
std::string Trim(const std::string& text, const char* set);
// A to Z become a to z; every other byte stays.
std::string LowerAscii(std::string text);
// True when text holds a byte below 0x20 or 0x7F.
bool HasControl(const std::string& text);
// True when text holds CR or LF.
bool HasLineBreak(const char* text);

}  // namespace im

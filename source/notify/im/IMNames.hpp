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
// "host", "host:port", "[v6]:port" or a bare IPv6 address. *port stays as it is when the
// text names none; false for an empty host or a port that is not 1 to 65535.
bool SplitHostPort(const std::string& text, std::string* host, unsigned short* port);

}  // namespace im

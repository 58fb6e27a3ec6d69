// NetBIOS first-level name encoding (RFC 1001 section 14.1): a 16-byte name, padded
// with blanks and ending in its suffix byte, written as 32 letters 'A'..'P', one per
// half-byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace netbios {

constexpr size_t kEncodedNameLength = 32;
constexpr uint8_t kMessengerSuffix = 0x03;

// Names go upper-cased on the wire, ASCII letters only whatever the locale.
inline uint8_t AsciiUpper(char c) {
  uint8_t b = static_cast<uint8_t>(c);
  return (b >= 'a' && b <= 'z') ? static_cast<uint8_t>(b - 'a' + 'A') : b;
}

// Encodes name (upper-cased) with the messenger suffix into field. With checkLength a
// name longer than 15 characters is refused; without it, a longer name fills the field
// with its first 16 characters, the 16th in the suffix's place. Returns 0, or -100 for a
// missing or too long name (field then unchanged).
int EncodeNetBiosName(uint8_t field[kEncodedNameLength], const char* name, bool checkLength);

}  // namespace netbios

// NetBIOS first-level name encoding (RFC 1001 section 14.1).
#include "source/notify/wms/NetBiosName.hpp"

#include <cstring>

#include "source/notify/wms/WMSLimits.hpp"

namespace netbios {

namespace {
// Adds each half-byte to 'A', high half first: 'C' is 0x43 and becomes "ED".
void EncodePair(uint8_t* pair, uint8_t byte) {
  pair[0] = static_cast<uint8_t>('A' + (byte >> 4));
  pair[1] = static_cast<uint8_t>('A' + (byte & 0x0F));
}
}  // namespace

int EncodeNetBiosName(uint8_t field[kEncodedNameLength], const char* name, bool checkLength) {
  if (name == nullptr) return wms::kBadInput;
  size_t length = std::strlen(name);
  // Refused before the first write, so field keeps its old contents.
  if (checkLength && length > wms::kMaxReceiverLength) return wms::kBadInput;

  constexpr size_t kNameBytes = kEncodedNameLength / 2;
  // Blanks go into bytes 0 to 14 and the suffix into byte 15; the name must come last, as it
  // overwrites the padding.
  for (size_t i = 0; i + 1 < kNameBytes; ++i) EncodePair(field + 2 * i, ' ');
  EncodePair(field + kEncodedNameLength - 2, kMessengerSuffix);
  for (size_t i = 0; i < length && i < kNameBytes; ++i)
    EncodePair(field + 2 * i, AsciiUpper(name[i]));
  return 0;
}

}  // namespace netbios

// Reading the challenge message (MS-NLMP 2.2.1.2), little-endian:
//
//    0  "NTLMSSP\0"                 8
//    8  message type (2)           4
//   12  target name buffer          8   never read
//   20  negotiate flags             4
//   24  server challenge            8
//   32  reserved                    8
//   40  target info buffer          8   only with NEGOTIATE_TARGET_INFO
//   48  version                     8   (optional)
//       payload
//
// A buffer is { uint16 length, uint16 max length, uint32 offset from the message start }.
#include "source/util/http/NtlmChallenge.hpp"

#include <cstring>

#include "source/util/http/NtlmWire.hpp"
#include "source/util/wire/WireReader.hpp"

namespace ntlm {

namespace {
constexpr uint32_t kChallengeType = 2;
constexpr size_t kTargetInfoField = 40;
constexpr size_t kFixedHeader = 48;  // up to the optional version
constexpr uint16_t kAvEol = 0;
constexpr uint16_t kAvTimestamp = 7;
}  // namespace

bool ParseChallenge(const uint8_t* message, size_t length, bool withTargetInfo, Challenge* out) {
  if (message == nullptr) return false;
  wire::WireReader in(message, length);
  const uint8_t* signature = in.Bytes(sizeof kSignature);
  const uint32_t type = in.LE32();
  in.Skip(8);  // target name
  const uint32_t flags = in.LE32();
  const uint8_t* serverChallenge = in.Bytes(8);
  if (!in.Ok() || std::memcmp(signature, kSignature, sizeof kSignature) != 0 || type != kChallengeType) return false;
  std::memcpy(out->serverChallenge, serverChallenge, 8);
  out->flags = flags;
  out->targetInfo.clear();
  if (!withTargetInfo || (flags & kFlagTargetInfo) == 0) return true;
  // Announced target information must be there, after the fixed header and inside the
  // message (an offset into the header would read the header as AV pairs). An empty one
  // points nowhere.
  wire::WireReader field(message, length);
  field.Skip(kTargetInfoField);
  const uint16_t infoLength = field.LE16();
  field.LE16();
  const uint32_t infoOffset = field.LE32();
  if (!field.Ok()) return false;
  if (infoLength == 0) return true;
  if (infoOffset < kFixedHeader || infoOffset > length || infoLength > length - infoOffset) return false;
  out->targetInfo.assign(reinterpret_cast<const char*>(message) + infoOffset, infoLength);
  return true;
}

bool FindTimestamp(const std::string& targetInfo, uint64_t* time) {
  wire::WireReader in(targetInfo.data(), targetInfo.size());
  for (;;) {
    const uint16_t id = in.LE16();
    const uint16_t length = in.LE16();
    const uint8_t* value = in.Bytes(length);
    if (!in.Ok() || id == kAvEol) return false;
    if (id == kAvTimestamp && length == 8) {
      uint64_t t = 0;
      for (int i = 7; i >= 0; --i) t = (t << 8) | value[i];
      *time = t;
      return true;
    }
  }
}

}  // namespace ntlm

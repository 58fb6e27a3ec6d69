// Fuzz target: a received FLAP frame (its header rule, shared with the socket receive)
// and the login answer read from it at the ICQ and the AIM offset.
#include <cstddef>
#include <cstdint>

#include "source/notify/im/oscar/FlapPacket.hpp"
#include "source/notify/im/oscar/OscarLogin.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFlapPacket frame;
  if (!frame.assign(data, size)) return 0;
  if (frame.dataLength() + CFlapPacket::kHeaderLength != size) __builtin_trap();
  for (size_t offset : {CFlapPacket::kHeaderLength, CFlapPacket::kHeaderLength + CFlapPacket::kSnacLength}) {
    oscar::LoginAnswer answer;
    if (oscar::ParseLoginAnswer(frame, offset, &answer) == 0 && answer.hasBos &&
        (answer.bosHost.empty() || answer.bosHost.size() > size || answer.cookie.size() > size))
      __builtin_trap();
  }
  frame.isServerHello();
  return 0;
}

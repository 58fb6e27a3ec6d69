// Fuzz target: a SOCKS proxy's answers as this client reads them. The first byte picks
// the version (bit 0: 4 or 5); for SOCKS 5 the rest is the method reply, the login status
// and the connect reply read piece by piece as V5ReplySize asks; for SOCKS 4 the 8-byte
// reply. A whole reply can never be larger than its buffer.
#include <cstddef>
#include <cstdint>

#include "source/util/net/SocksReply.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool v5 = (data[0] & 1) != 0;
  const uint8_t* p = data + 1;
  size_t left = size - 1;
  if (!v5) {
    (void)socks::ReplyError(4, p, left < socks::kV4ReplyLength ? left : socks::kV4ReplyLength);
    return 0;
  }
  int method = socks::ChosenMethod(p, left < 2 ? left : 2);
  if (left < 2) return 0;
  p += 2, left -= 2;
  if (method == socks::kMethodLogin) {
    bool accepted = socks::LoginAccepted(p, left < 2 ? left : 2);
    if (left < 2 || !accepted) return 0;
    p += 2, left -= 2;
  }
  size_t got = 0;
  for (size_t wanted = socks::kV5ReplyHead; got < wanted; wanted = socks::V5ReplySize(p, got)) {
    if (wanted > socks::kV5ReplyMax) __builtin_trap();  // the reply buffer would overflow
    if (wanted > left) return 0;                          // the proxy closed before the end
    got = wanted;
  }
  (void)socks::ReplyError(5, p, got);
  return 0;
}

// Judging SOCKS replies; every field is read through the bounds-checked reader.
#include "source/util/net/SocksReply.hpp"

#include "source/util/net/OrvSocket.hpp"
#include "source/util/wire/WireReader.hpp"

namespace socks {

namespace {
// Works out the length and the meaning of proxy replies from bytes alone. For SOCKS 5,
// ChosenMethod and LoginAccepted judge the opening exchange, V5ReplySize tells the caller how far
// to read the connect reply, and ReplyError judges its first two bytes, as it does for SOCKS 4.
// Fields are read first and in.Ok() is asked before they count, so a short reply never passes as a
// grant.
constexpr uint8_t kVersion4 = 4;
constexpr uint8_t kVersion5 = 5;
enum : uint8_t { kAddressIPv4 = 1, kAddressDomain = 3, kAddressIPv6 = 4 };
}  // namespace

size_t V5ReplySize(const uint8_t* received, size_t length) {
  wire::WireReader in(received, length);
  in.Skip(3);  // VER REP RSV, judged by ReplyError
  uint8_t addressType = in.U8();
  if (!in.Ok()) return kV5ReplyHead;
  switch (addressType) {
    case kAddressIPv4:
      return kV5ReplyHead + 4 + 2;
    case kAddressIPv6:
      return kV5ReplyHead + 16 + 2;
    case kAddressDomain: {
      // With only the head received the length byte is missing and the answer is 5, just enough to
      // fetch it. Once it is there, a length of 11 gives 4 + 1 + 11 + 2 = 18.
      size_t nameLength = in.U8();
      return in.Ok() ? kV5ReplyHead + 1 + nameLength + 2 : kV5ReplyHead + 1;
    }
    default:
      // No count of bytes read equals 0 here, so the caller's size comparison fails.
      return 0;
  }
}

int ReplyError(int version, const uint8_t* reply, size_t length) {
  // Both versions begin with a version byte and the reply code.
  wire::WireReader in(reply, length);
  uint8_t replyVersion = in.U8();
  uint8_t code = in.U8();
  if (!in.Ok()) return OrvSocket::ERR_PROXY_GENERAL;
  if (version == kVersion4) {
    if (replyVersion != 0 && replyVersion != kVersion4) return OrvSocket::ERR_PROXY_GENERAL;
    switch (code) {
      case 90:
        return OrvSocket::ERR_NONE;
      case 92:
        return OrvSocket::ERR_PROXY_CANT_CONNECT;
      case 93:
        return OrvSocket::ERR_PROXY_ACCESS_DENIED;
      default:
        return OrvSocket::ERR_PROXY_GENERAL;
    }
  }
  if (version == kVersion5) {
    if (replyVersion != kVersion5) return OrvSocket::ERR_PROXY_GENERAL;
    if (code == 0) return OrvSocket::ERR_NONE;
    // Relies on the error codes descending in step with the reply codes: 2 gives -55, 4 gives -57
    // (ERR_PROXY_HOST_UNREACHABLE) and 8 gives -61. Code 1 and those above 8 have no entry of
    // their own.
    return (code >= 2 && code <= 8) ? OrvSocket::ERR_PROXY_RULESET - (code - 2) : OrvSocket::ERR_PROXY_GENERAL;
  }
  return OrvSocket::ERR_FATAL;
}

int ChosenMethod(const uint8_t* reply, size_t length) {
  wire::WireReader in(reply, length);
  uint8_t replyVersion = in.U8();
  uint8_t method = in.U8();
  if (!in.Ok() || replyVersion != kVersion5) return -1;
  // Any other value, such as 255 for "no acceptable method", becomes -1.
  return method == kMethodNone || method == kMethodLogin ? method : -1;
}

bool LoginAccepted(const uint8_t* reply, size_t length) {
  wire::WireReader in(reply, length);
  in.U8();  // VER: only its arrival is checked
  uint8_t status = in.U8();
  return in.Ok() && status == 0;
}

}  // namespace socks

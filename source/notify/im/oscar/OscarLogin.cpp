// OSCAR login-server credentials and answers.
#include "source/notify/im/oscar/OscarLogin.hpp"

#include <cstring>

#include "orvnotify/orvnotify_im.h"
#include "source/notify/im/IMNames.hpp"
#include "source/notify/im/oscar/FlapPacket.hpp"
#include "source/util/crypto/Digest.hpp"
#include "source/util/net/Endpoint.hpp"

using wire::WireReader;

namespace oscar {
namespace {

const uint8_t kRoastTable[16] = {0xF3, 0x26, 0x81, 0xC4, 0x39, 0x86, 0xDB, 0x92,
                                 0x71, 0xA3, 0xB9, 0xE6, 0x53, 0x7A, 0x95, 0x7C};
const char kAimClientName[] = "AOL Instant Messenger (SM)";  // 26 bytes, hashed with the password

enum : uint16_t {
  kTlvClientName = 0x03,
  kTlvBosAddress = 0x05,
  kTlvCookie = 0x06,
  kTlvError = 0x08,
  kTlvCountry = 0x0E,
  kTlvLanguage = 0x0F,
  kTlvDistribution = 0x14,
  kTlvClientId = 0x16,
  kTlvMajor = 0x17,
  kTlvMinor = 0x18,
  kTlvLesser = 0x19,
  kTlvBuild = 0x1A,
};
enum : uint16_t { kFamilyAuth = 0x17, kSubtypeKeyRefused = 0x03, kSubtypeKey = 0x07 };

// kICQ and kAIM fill this by position, so a field moved here shifts their numbers: 5, 45, 1 and
// 3777 are major, minor, lesser and build.
struct Identity {
  const char* name;
  uint16_t id, major, minor, lesser, build;
  uint32_t distribution;
};
const Identity kICQ = {"ICQ Inc. - Product of ICQ (TM) 2003a.5.45.1.3777.85", 0x010A, 5, 45, 1, 3777, 85};
const Identity kAIM = {"AOL Instant Messenger (SM), version 5.1.3036/WIN32", 0x0109, 5, 1, 0, 3036, 210};

}  // namespace

// For example 65530 + 10 = 65540 wraps to 4; 32768 stays as it is, while 40000 becomes 3. The
// result can be 0.
uint16_t FirstSequence(uint32_t random, uint32_t seed) {
  uint32_t s = (random + seed) % 65536;  // the sum wraps at 2^32, a multiple of 65536
  return static_cast<uint16_t>(s > 32768 ? 3 : s);
}

// XOR undoes itself, so roasting twice gives the password back. A byte equal to its table entry
// becomes 0, as '&' (0x26) does in second place, so the result must be handled by its length and
// not as a C string.
std::string RoastPassword(const std::string& password) {
  std::string roasted(password);
  for (size_t i = 0; i < roasted.size(); ++i) roasted[i] = static_cast<char>(roasted[i] ^ kRoastTable[i % 16]);
  return roasted;
}

void AimPasswordDigest(const std::string& key, const std::string& password, unsigned char digest[16]) {
  MD5Context context;
  MD5Init(&context);
  // The three updates hash one joined text, so their order is part of the result; strlen keeps the
  // terminating zero out of it.
  MD5Update(&context, key.data(), key.size());
  MD5Update(&context, password.data(), password.size());
  MD5Update(&context, kAimClientName, std::strlen(kAimClientName));
  MD5Final(digest, &context);  // zeroes the context, and with it the password's bytes
}

void AppendIdentification(CFlapPacket& frame, int kind) {
  // Any kind other than IM_AIM is identified as ICQ.
  const Identity& id = kind == IM_AIM ? kAIM : kICQ;
  frame.appendTLV(kTlvClientName, id.name, std::strlen(id.name));
  frame.appendTLV16(kTlvClientId, id.id);
  frame.appendTLV16(kTlvMajor, id.major);
  frame.appendTLV16(kTlvMinor, id.minor);
  frame.appendTLV16(kTlvLesser, id.lesser);
  frame.appendTLV16(kTlvBuild, id.build);
  frame.appendTLV32(kTlvDistribution, id.distribution);
  frame.appendTLV(kTlvCountry, "us", 2);
  frame.appendTLV(kTlvLanguage, "en", 2);
}

int ParseKeyAnswer(const CFlapPacket& frame, std::string* key) {
  // Tested first, since the next check would report a refusal as ORV_IM_IO_FAILED.
  if (frame.isSnac(kFamilyAuth, kSubtypeKeyRefused)) return ORV_IM_REFUSED;
  if (!frame.isSnac(kFamilyAuth, kSubtypeKey)) return ORV_IM_IO_FAILED;
  WireReader r = frame.readerAt(CFlapPacket::kHeaderLength + CFlapPacket::kSnacLength);
  WireReader value = r.PrefixedBE16();
  if (!r.Ok()) return ORV_IM_IO_FAILED;
  *key = value.String(value.Remaining());
  return 0;
}

// Callers tell success by hasBos, not by error: an error TLV holding 0 also returns 0 with error
// 0. The cookie is stored while reading, so it may be set even when the call fails.
int ParseLoginAnswer(const CFlapPacket& frame, size_t offset, LoginAnswer* out) {
  // Each TLV read by its type, wherever it stands; the others (the account echoed, an
  // error URL) are skipped. Every TLV must lie wholly inside the frame.
  WireReader r = frame.readerAt(offset);
  bool hasAddress = false, hasCookie = false, hasError = false;
  std::string address;
  while (r.Ok() && !r.AtEnd()) {
    const uint16_t type = r.BE16();
    // Taking the value as a reader of its own moves r past the whole TLV, so unknown types and
    // repeats need no skipping; the first of each type counts.
    WireReader value = r.PrefixedBE16();
    if (!r.Ok()) return ORV_IM_IO_FAILED;
    if (type == kTlvBosAddress && !hasAddress) {
      address = value.String(value.Remaining());
      hasAddress = true;
    } else if (type == kTlvCookie && !hasCookie) {
      out->cookie = value.String(value.Remaining());
      hasCookie = true;
    } else if (type == kTlvError && !hasError) {
      out->error = value.BE16();
      if (!value.Ok()) return ORV_IM_IO_FAILED;
      hasError = true;
    }
  }
  // A reader that failed before the first TLV never enters the loop; without this check it would
  // end as ORV_IM_UNEXPECTED.
  if (!r.Ok()) return ORV_IM_IO_FAILED;
  // An error code alone is a complete answer. When an address came too, the address wins and the
  // error is cleared below.
  if (hasError && !hasAddress) return 0;
  if (!hasAddress) return ORV_IM_UNEXPECTED;
  net::Endpoint bos;
  if (!hasCookie || net::ParseEndpoint(address, &bos) != net::EndpointParse::kOk) return ORV_IM_IO_FAILED;
  out->bosHost = bos.host;
  // Port 0 stands for none given and becomes 5190.
  out->bosPort = bos.port != 0 ? bos.port : kDefaultPort;
  out->error = 0;
  out->hasBos = true;
  return 0;
}

}  // namespace oscar

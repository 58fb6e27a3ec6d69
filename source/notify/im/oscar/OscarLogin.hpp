// What the OSCAR client proves and reads at the login server:
//
//   ICQ   ch 1: 00000001, TLV 1 account, TLV 2 roasted password, client identification
//   AIM   ch 1: 00000001; ch 2 SNAC (17,06) TLV 1 account  ->  SNAC (17,07) | len (2) | key |
//         ch 2 SNAC (17,02) TLV 1 account, TLV 25 MD5(key, password, client name),
//         client identification, TLV 4A 01
//   answer TLVs, each read by type in any order: 5 "host[:port]" of the BOS server and
//          6 the cookie; or 8 a 16-bit error code; others (1 the account, 4 an error
//          URL) skipped
#pragma once

#include <cstdint>
#include <string>

class CFlapPacket;

namespace oscar {

// Error codes of a refused login that mean "connected too often".
enum : uint16_t { kErrorRateLimit = 0x18, kErrorReconnectTooFast = 0x1E };
constexpr uint16_t kDefaultPort = 5190;

// The first FLAP sequence number of a connection from a draw of the shared generator:
// (random + seed) mod 65536, where anything above 32768 becomes 3.
uint16_t FirstSequence(uint32_t random, uint32_t seed);

// The password XORed with the published 16-byte roasting table, repeated for longer
// passwords.
std::string RoastPassword(const std::string& password);
// MD5 over key, password and the client's 26-byte name.
void AimPasswordDigest(const std::string& key, const std::string& password, unsigned char digest[16]);
// The identification TLVs of kind (IM_ICQ or IM_AIM), in the order the server expects.
void AppendIdentification(CFlapPacket& frame, int kind);

// The key of an AIM key answer. 0, ORV_IM_REFUSED for (17,03), or ORV_IM_IO_FAILED for
// any other frame or a key longer than the frame.
int ParseKeyAnswer(const CFlapPacket& frame, std::string* key);

struct LoginAnswer {
  bool hasBos = false;
  std::string bosHost;
  uint16_t bosPort = kDefaultPort;
  std::string cookie;
  uint16_t error = 0;
};
// The answer's TLVs from offset (6 ICQ, 16 AIM). 0 (with the BOS server or an error code),
// ORV_IM_IO_FAILED when a TLV is not wholly inside the frame, the error code is short, the
// cookie is missing or the port is not a number, ORV_IM_UNEXPECTED when the answer holds
// neither a BOS server nor an error.
int ParseLoginAnswer(const CFlapPacket& frame, size_t offset, LoginAnswer* out);

}  // namespace oscar

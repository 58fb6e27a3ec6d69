// The NTLM challenge message (type 2, MS-NLMP 2.2.1.2) as a client reads it: the fields
// it uses and nothing else, each checked against the message before it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ntlm {

struct Challenge {
  uint8_t serverChallenge[8] = {0};
  uint32_t flags = 0;
  std::string targetInfo;  // the AV pairs, as sent; empty unless NEGOTIATE_TARGET_INFO
};

// Signature, message type, flags and server challenge, and with withTargetInfo the target
// information when the flags announce it. False when any of those lies outside the
// message or it is not a challenge message. The target name is never read, so wherever
// its field points does not matter.
bool ParseChallenge(const uint8_t* message, size_t length, bool withTargetInfo, Challenge* out);

// The MsvAvTimestamp among the AV pairs (FILETIME), if the server sent one.
bool FindTimestamp(const std::string& targetInfo, uint64_t* time);

}  // namespace ntlm

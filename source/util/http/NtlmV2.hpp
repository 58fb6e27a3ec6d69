// NTLM version 2 (MS-NLMP 3.3.2) with extended session security: NTOWFv2, the LMv2 and
// NTLMv2 responses, and the negotiate and authenticate messages this client sends.
// Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "source/util/http/NtlmChallenge.hpp"

namespace ntlm {
namespace v2 {

// NTOWFv2: HMAC-MD5 under the NT hash of UNICODE(upper-case user + domain).
void NtOwfV2(const std::string& password, const std::string& user, const std::string& domain, uint8_t key[16]);
// The LMv2 (24 bytes) and NTLMv2 (NTProofStr then the client blob) responses for time
// (FILETIME, 100 ns since 1601) and the client's 8-byte challenge.
void Responses(const uint8_t key[16], const Challenge& challenge, uint64_t time, const uint8_t clientChallenge[8],
               std::string* lm, std::string* nt);
// Type 1 as current clients write it: 40 bytes, no domain or workstation (the domain
// travels in type 3), the Version field zero.
std::string NegotiateMessage();
// The type 3 message; the LM response is zeros when the server sent a time stamp
// (MS-NLMP 3.1.5.1.2). A null time takes the server's time stamp or the clock, a null
// client challenge random bytes. Empty when no random bytes could be had.
std::string AuthenticateMessage(const std::string& domain, const std::string& user, const std::string& workstation,
                                const std::string& password, const Challenge& challenge,
                                const uint64_t* time = nullptr, const uint8_t* clientChallenge = nullptr);

}  // namespace v2
}  // namespace ntlm

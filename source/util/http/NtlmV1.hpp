// NTLM version 1 (MS-NLMP 3.3.1): the LM and NT hashes, the DES responses, and the
// negotiate and authenticate messages of that version. Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace ntlm {
namespace v1 {

// The 8-byte DES key spread from 7 bytes (7 bits in the upper bits of each byte).
void DesKey(const uint8_t seven[7], uint8_t key[8]);
// LM hash: DES("KGS!@#$%") under the two halves of the upper-cased 14-byte password.
void LmHash(const std::string& password, uint8_t hash[16]);
// NT hash (NTOWFv1, also the key under NTOWFv2): MD4 of the password as UTF-16LE.
void NtHash(const std::string& password, uint8_t hash[16]);
// DES of the challenge under the three 7-byte thirds of the hash padded to 21 bytes.
void Response(const uint8_t hash[16], const uint8_t challenge[8], uint8_t response[24]);

// Type 1 with the domain (upper case, OEM) and the workstation, flags 0x0000B203.
std::string NegotiateMessage(const std::string& domain, const std::string& workstation);
// Type 3 with the names in UTF-16LE, then the LM and NT responses; flags 0x00008201.
std::string AuthenticateMessage(const std::string& domain, const std::string& user, const std::string& workstation,
                                const std::string& password, const uint8_t challenge[8]);

}  // namespace v1
}  // namespace ntlm

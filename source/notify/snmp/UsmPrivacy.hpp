// USM privacy: the scoped PDU encrypted under the localized privacy key.
//   DES-CBC (RFC 3414 section 8): key = Kul[0..8), IV = Kul[8..16) XOR salt, salt =
//     engineBoots (4, BE) | a local counter (4, BE); the plaintext is padded to 8 bytes.
//   AES-CFB128 (RFC 3826 section 3.1): key = Kul[0..16) (24, 32 for AES-192, -256),
//     IV = engineBoots (4, BE) | engineTime (4, BE) | salt (8, a local counter).
// msgPrivacyParameters carries the 8-byte salt. Safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "orvnotify/orvnotify_snmp.h"
#include "source/util/crypto/SecretBytes.hpp"

namespace usm {

constexpr size_t kSaltLength = 8;

// A fresh salt for the next encryption (a process-wide counter from a random start).
void NextSalt(ORV_SnmpPriv priv, uint32_t engineBoots, uint8_t salt[kSaltLength]);

// Encrypts plain under key (PrivKeyLength bytes) into *cipher. False on a failure.
bool Encrypt(ORV_SnmpPriv priv, const SecretBytes& key, uint32_t engineBoots, uint32_t engineTime,
             const uint8_t salt[kSaltLength], const uint8_t* plain, size_t length, std::string* cipher);
// The inverse; for DES the result keeps its padding (the BER inside gives the length).
bool Decrypt(ORV_SnmpPriv priv, const SecretBytes& key, uint32_t engineBoots, uint32_t engineTime,
             const uint8_t salt[kSaltLength], const uint8_t* cipher, size_t length, std::string* plain);

}  // namespace usm

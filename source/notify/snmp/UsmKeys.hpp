// User-based Security Model keys (RFC 3414 section 2.6 and A.2, RFC 7860 section 9 for
// the SHA-2 family): a passphrase becomes the user's key Ku by hashing 1 MiB of the
// passphrase repeated, and Ku becomes the key localized to one SNMP engine,
// Kul = H(Ku | engineID | Ku). A privacy protocol needing more key than the hash gives
// (AES-192 and AES-256 with MD5 or SHA-1) extends Kul as Kul | H(Kul) | H(Kul | H(Kul))...
// (the key extension of draft-blumenthal-aes-usm-04 section 3.1.2.1).
//
// Pure functions of their arguments; safe on any thread. Keys live in SecretBytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "orvnotify/orvnotify_snmp.h"
#include "source/util/crypto/SecretBytes.hpp"

namespace usm {

// Passphrases shorter than this are refused (RFC 3414 section 11.2).
constexpr size_t kMinPassphrase = 8;
// And longer ones than this: no receiver configuration takes more.
constexpr size_t kMaxPassphrase = 256;
// RFC 3414 A.2: the passphrase is repeated to this many bytes before hashing.
constexpr size_t kPasswordToKeyBytes = 1048576;

// Digest length of the authentication protocol's hash (0 for none).
size_t DigestLength(ORV_SnmpAuth auth);
// Bytes of msgAuthenticationParameters: the HMAC truncated as RFC 3414 and RFC 7860 say
// (12 for MD5 and SHA-1, 24, 32, 48 for SHA-256, -384, -512).
size_t AuthParamLength(ORV_SnmpAuth auth);
// Key bytes the privacy protocol uses (DES: 8 key and 8 pre-IV; AES: 16, 24, 32).
size_t PrivKeyLength(ORV_SnmpPriv priv);

// Ku from a passphrase (RFC 3414 A.2.1, A.2.2). False for an unknown protocol or an
// empty passphrase.
bool PasswordToKey(ORV_SnmpAuth auth, const char* passphrase, size_t length, SecretBytes* ku);
// Kul = H(Ku | engineID | Ku).
bool LocalizeKey(ORV_SnmpAuth auth, const SecretBytes& ku, const std::string& engineId, SecretBytes* kul);
// Extends a localized privacy key to at least length bytes (unchanged when long enough),
// then keeps exactly length bytes.
bool ExtendKey(ORV_SnmpAuth auth, SecretBytes* kul, size_t length);

// HMAC of the protocol's hash over data, truncated to AuthParamLength.
bool AuthDigest(ORV_SnmpAuth auth, const SecretBytes& key, const uint8_t* data, size_t length, uint8_t* out);

}  // namespace usm

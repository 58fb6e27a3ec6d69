// HMAC-SHA-256 fingerprints of IM logins through OpenSSL.
#include "source/notify/im/LoginFingerprint.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <mutex>
#include <vector>

namespace im {
namespace {

// Turns an account and password into a keyed digest that can be compared later without keeping
// either. The key is drawn once, so fingerprints only compare within one process. When the key or
// the digest fails, the fingerprint stays unset and matches nothing, which costs a new login
// instead of a wrong reuse.
struct ProcessKey {
  unsigned char bytes[32];
  bool ok = false;
};

const ProcessKey& Key() {
  static ProcessKey key;
  static std::once_flag once;
  // Other threads wait until the key is drawn. A failed draw is not repeated, so every later
  // fingerprint is empty too.
  std::call_once(once, [] { key.ok = RAND_bytes(key.bytes, sizeof key.bytes) == 1; });
  return key;
}

void Put32(std::vector<unsigned char>* out, uint32_t v) {
  // Highest byte first and always four bytes: 258 becomes 0, 0, 1, 2.
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<unsigned char>(v >> shift));
}

}  // namespace

LoginFingerprint LoginFingerprint::Of(const std::string& account, const std::string& password) {
  LoginFingerprint fp;
  const ProcessKey& key = Key();
  if (!key.ok) return fp;
  // The account's length in front keeps ("a:b", "c") and ("a", "b:c") apart.
  std::vector<unsigned char> input;
  // Reserving the full size prevents a reallocation, which would leave an uncleared copy of the
  // password in freed memory.
  input.reserve(4 + account.size() + password.size());
  Put32(&input, static_cast<uint32_t>(account.size()));
  input.insert(input.end(), account.begin(), account.end());
  input.insert(input.end(), password.begin(), password.end());
  unsigned int length = 0;
  bool ok = HMAC(EVP_sha256(), key.bytes, sizeof key.bytes, input.data(), input.size(), fp.m_digest.data(),
                 &length) != nullptr &&
            length == fp.m_digest.size();
  // Used in place of memset, which a compiler may drop for a buffer about to be freed.
  OPENSSL_cleanse(input.data(), input.size());
  if (ok) fp.m_set = true;
  return fp;
}

bool LoginFingerprint::Matches(const LoginFingerprint& other) const {
  // The flags are tested first, as two cleared digests would otherwise compare equal.
  return m_set && other.m_set && CRYPTO_memcmp(m_digest.data(), other.m_digest.data(), m_digest.size()) == 0;
}

void LoginFingerprint::Clear() {
  OPENSSL_cleanse(m_digest.data(), m_digest.size());
  m_set = false;
}

}  // namespace im

/*
 * Validates an SNMPv3 user and derives its authentication and privacy keys for one engine.
 * CheckUser has to succeed before UserKeys runs, because UserKeys passes the passphrases on
 * without testing them for null. UserKeys asks the shared KeyCache once for the authentication key
 * and, with privacy on, once more for the privacy key. The cache looks for a matching tag and on a
 * miss derives the key from the passphrase, localizes it to the engine and extends it if a length
 * is asked for.
 */
#include "source/notify/snmp/SnmpUsmUser.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <type_traits>

#include "source/notify/snmp/UsmKeys.hpp"

namespace snmpv3 {

namespace {

// A user with privacy takes up to two entries per engine, so at least 16 such pairs of user and
// engine fit.
constexpr size_t kCacheEntries = 32;

struct CacheEntry {
  unsigned char tag[32];  // HMAC-SHA-256 under a per-process random key
  SecretBytes key;
};

// The mutex guards m_entries only. The secret and m_usable are set in the constructor and just
// read afterwards, so Tag needs no lock.
class KeyCache {
 public:
  KeyCache() {
    // Without random bytes there is no key for the tags, so the cache is bypassed and each call
    // derives its key anew.
    if (RAND_bytes(m_secret, sizeof m_secret) != 1) m_usable = false;
  }
  ~KeyCache() { OPENSSL_cleanse(m_secret, sizeof m_secret); }

  // The localized key for (auth, passphrase, engine, extension length), derived on a miss.
  bool Localized(ORV_SnmpAuth auth, const char* passphrase, const std::string& engineId, size_t length,
                 SecretBytes* out) {
    unsigned char tag[32];
    bool tagged = m_usable && Tag(auth, passphrase, engineId, length, tag);
    if (tagged) {
      std::lock_guard<std::mutex> guard(m_lock);
      for (const CacheEntry& e : m_entries)
        if (CRYPTO_memcmp(e.tag, tag, sizeof tag) == 0) {
          *out = e.key;
          return true;
        }
    }
    // Derivation runs outside the lock so that the slow hashing does not hold up other threads.
    // Two threads that miss together may both store the same key; the second copy only takes up a
    // slot.
    SecretBytes ku;
    if (!usm::PasswordToKey(auth, passphrase, std::strlen(passphrase), &ku) ||
        !usm::LocalizeKey(auth, ku, engineId, out) || (length != 0 && !usm::ExtendKey(auth, out, length)))
      return false;
    if (tagged) {
      std::lock_guard<std::mutex> guard(m_lock);
      // The entry stored first goes first; a hit does not renew an entry's place.
      if (m_entries.size() == kCacheEntries) m_entries.pop_front();
      m_entries.emplace_back();
      std::memcpy(m_entries.back().tag, tag, sizeof tag);
      m_entries.back().key = *out;
    }
    return true;
  }

 private:
  // The engine ID's size precedes it so that the boundary to the passphrase counts: "ab" with "cd"
  // and "abc" with "d" give different material.
  bool Tag(ORV_SnmpAuth auth, const char* passphrase, const std::string& engineId, size_t length,
           unsigned char tag[32]) {
    std::string material;
    material += static_cast<char>(auth);
    material += static_cast<char>(length);
    material += static_cast<char>(engineId.size());
    material += engineId;
    material += passphrase;
    unsigned int n = 0;
    bool ok = HMAC(EVP_sha256(), m_secret, sizeof m_secret, reinterpret_cast<const unsigned char*>(material.data()),
                   material.size(), tag, &n) != nullptr &&
              n == 32;
    OPENSSL_cleanse(&material[0], material.size());
    return ok;
  }

  std::mutex m_lock;
  std::deque<CacheEntry> m_entries;
  unsigned char m_secret[32] = {};
  bool m_usable = true;
};

KeyCache& TheCache() {
  static KeyCache cache;
  return cache;
}

// The number a C caller stored in an enum field, read without assuming it is one of the
// enumerators (loading an out-of-range value as the enum type is undefined in C++).
template <class Enum>
long RawValue(const Enum& field) {
  std::underlying_type_t<Enum> value;
  std::memcpy(&value, &field, sizeof value);
  return static_cast<long>(value);
}

// 0, or the code of what is wrong with a passphrase: each failure its own.
int CheckPassphrase(const char* p) {
  if (p == nullptr || std::strlen(p) < usm::kMinPassphrase) return ORV_SNMP_UNSUPPORTED_SECURITY;
  return std::strlen(p) > usm::kMaxPassphrase ? ORV_SNMP_PASSPHRASE_TOO_LONG : 0;
}

}  // namespace

int CheckUser(const ORV_SnmpUser* user) {
  if (user == nullptr || user->name == nullptr || *user->name == '\0') return ORV_SNMP_MISSING_ARGUMENT;
  if (std::strlen(user->name) > kMaxUserName) return ORV_SNMP_USER_NAME_TOO_LONG;
  // Both fields are range-checked as plain numbers before the code below reads them as enums.
  long auth = RawValue(user->auth), priv = RawValue(user->priv);
  if (auth < ORV_SNMP_AUTH_NONE || auth > ORV_SNMP_AUTH_SHA512 || priv < ORV_SNMP_PRIV_NONE || priv > ORV_SNMP_PRIV_AES256)
    return ORV_SNMP_UNSUPPORTED_SECURITY;
  // Without authentication the passphrases are not looked at, and asking for privacy is an error.
  if (user->auth == ORV_SNMP_AUTH_NONE) return user->priv == ORV_SNMP_PRIV_NONE ? 0 : ORV_SNMP_UNSUPPORTED_SECURITY;
  if (int rc = CheckPassphrase(user->authPassword)) return rc;
  return user->priv != ORV_SNMP_PRIV_NONE ? CheckPassphrase(user->privPassword) : 0;
}

bool UserKeys(const ORV_SnmpUser& user, const std::string& engineId, SecurityKeys* keys) {
  keys->auth = user.auth;
  keys->priv = user.auth == ORV_SNMP_AUTH_NONE ? ORV_SNMP_PRIV_NONE : user.priv;
  // Old keys are cleared first, so a reused SecurityKeys does not keep those of another user or
  // engine.
  keys->authKey.Clear();
  keys->privKey.Clear();
  if (keys->auth == ORV_SNMP_AUTH_NONE) return true;
  if (!TheCache().Localized(user.auth, user.authPassword, engineId, 0, &keys->authKey)) return false;
  if (keys->priv == ORV_SNMP_PRIV_NONE) return true;
  // The privacy key comes from the privacy passphrase with the authentication hash.
  return TheCache().Localized(user.auth, user.privPassword, engineId, usm::PrivKeyLength(keys->priv),
                              &keys->privKey);
}

}  // namespace snmpv3

// USM key derivation and message digests with OpenSSL's hashes (RFC 3414, RFC 7860).
#include "source/notify/snmp/UsmKeys.hpp"

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <vector>

namespace usm {

namespace {

// The hashes fetched from OpenSSL's provider once: an implicit fetch on every use (what
// EVP_sha1() and HMAC() do) costs about as much as digesting a whole message.
const EVP_MD* Hash(ORV_SnmpAuth auth) {
  struct Fetched {
    EVP_MD* md[6] = {};
    Fetched() {
      const char* names[6] = {nullptr, "MD5", "SHA1", "SHA2-256", "SHA2-384", "SHA2-512"};
      for (int i = 1; i < 6; ++i) md[i] = EVP_MD_fetch(nullptr, names[i], nullptr);
    }
    ~Fetched() {
      for (EVP_MD* m : md) EVP_MD_free(m);
    }
  };
  static const Fetched fetched;
  int i = static_cast<int>(auth);
  return i >= 1 && i <= 5 ? fetched.md[i] : nullptr;
}

struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// The hash of the parts, appended to nothing: out receives the whole digest.
bool Digest(const EVP_MD* md, const std::initializer_list<std::pair<const void*, size_t>>& parts,
            SecretBytes* out) {
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return false;
  for (const auto& part : parts)
    if (EVP_DigestUpdate(ctx.get(), part.first, part.second) != 1) return false;
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &n) != 1) return false;
  bool ok = out->Assign(digest, n);
  OPENSSL_cleanse(digest, sizeof digest);
  return ok;
}

}  // namespace

size_t DigestLength(ORV_SnmpAuth auth) {
  const EVP_MD* md = Hash(auth);
  return md ? static_cast<size_t>(EVP_MD_get_size(md)) : 0;
}

size_t AuthParamLength(ORV_SnmpAuth auth) {
  switch (auth) {
    case ORV_SNMP_AUTH_MD5:
    case ORV_SNMP_AUTH_SHA:
      return 12;  // HMAC-MD5-96, HMAC-SHA-96
    case ORV_SNMP_AUTH_SHA256:
      return 24;  // usmHMAC192SHA256AuthProtocol
    case ORV_SNMP_AUTH_SHA384:
      return 32;  // usmHMAC256SHA384AuthProtocol
    case ORV_SNMP_AUTH_SHA512:
      return 48;  // usmHMAC384SHA512AuthProtocol
    default:
      return 0;
  }
}

size_t PrivKeyLength(ORV_SnmpPriv priv) {
  switch (priv) {
    case ORV_SNMP_PRIV_DES:  // 8 key bytes and 8 of pre-IV
    case ORV_SNMP_PRIV_AES128:
      return 16;
    case ORV_SNMP_PRIV_AES192:
      return 24;
    case ORV_SNMP_PRIV_AES256:
      return 32;
    default:
      return 0;
  }
}

bool PasswordToKey(ORV_SnmpAuth auth, const char* passphrase, size_t length, SecretBytes* ku) {
  const EVP_MD* md = Hash(auth);
  if (md == nullptr || passphrase == nullptr || length == 0 || length > kMaxPassphrase) return false;
  // The passphrase repeated 64 times: a whole number of both hash blocks and passphrases,
  // so feeding it over and over continues the cycle of RFC 3414 A.2 exactly.
  std::vector<uint8_t> cycle(length * 64);
  for (size_t i = 0; i < cycle.size(); ++i) cycle[i] = static_cast<uint8_t>(passphrase[i % length]);
  MdCtx ctx(EVP_MD_CTX_new());
  bool ok = ctx && EVP_DigestInit_ex(ctx.get(), md, nullptr) == 1;
  for (size_t done = 0; ok && done < kPasswordToKeyBytes; done += cycle.size()) {
    size_t n = kPasswordToKeyBytes - done < cycle.size() ? kPasswordToKeyBytes - done : cycle.size();
    ok = EVP_DigestUpdate(ctx.get(), cycle.data(), n) == 1;
  }
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  ok = ok && EVP_DigestFinal_ex(ctx.get(), digest, &n) == 1 && ku->Assign(digest, n);
  OPENSSL_cleanse(digest, sizeof digest);
  OPENSSL_cleanse(cycle.data(), cycle.size());
  return ok;
}

bool LocalizeKey(ORV_SnmpAuth auth, const SecretBytes& ku, const std::string& engineId, SecretBytes* kul) {
  const EVP_MD* md = Hash(auth);
  if (md == nullptr || ku.empty()) return false;
  return Digest(md, {{ku.data(), ku.size()}, {engineId.data(), engineId.size()}, {ku.data(), ku.size()}}, kul);
}

bool ExtendKey(ORV_SnmpAuth auth, SecretBytes* kul, size_t length) {
  const EVP_MD* md = Hash(auth);
  if (md == nullptr || kul->empty() || length > SecretBytes::kCapacity) return false;
  while (kul->size() < length) {
    SecretBytes more;
    if (!Digest(md, {{kul->data(), kul->size()}}, &more)) return false;
    size_t take = more.size() < SecretBytes::kCapacity - kul->size() ? more.size() : SecretBytes::kCapacity - kul->size();
    kul->Append(more.data(), take);
  }
  kul->Truncate(length);
  return true;
}

// RFC 2104 over the fetched hash: H((K ^ opad) | H((K ^ ipad) | data)), with K the key
// padded to the hash's block (USM keys are never longer than a block).
bool AuthDigest(ORV_SnmpAuth auth, const SecretBytes& key, const uint8_t* data, size_t length, uint8_t* out) {
  const EVP_MD* md = Hash(auth);
  size_t keep = AuthParamLength(auth);
  if (md == nullptr || key.empty()) return false;
  size_t block = static_cast<size_t>(EVP_MD_get_block_size(md));
  uint8_t pad[128];
  if (key.size() > block || block > sizeof pad) return false;
  MdCtx ctx(EVP_MD_CTX_new());
  uint8_t inner[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  std::memset(pad, 0x36, block);
  for (size_t i = 0; i < key.size(); ++i) pad[i] ^= key.data()[i];
  bool ok = ctx && EVP_DigestInit_ex(ctx.get(), md, nullptr) == 1 && EVP_DigestUpdate(ctx.get(), pad, block) == 1 &&
            EVP_DigestUpdate(ctx.get(), data, length) == 1 && EVP_DigestFinal_ex(ctx.get(), inner, &n) == 1;
  std::memset(pad, 0x5c, block);
  for (size_t i = 0; i < key.size(); ++i) pad[i] ^= key.data()[i];
  uint8_t mac[EVP_MAX_MD_SIZE];
  unsigned int m = 0;
  ok = ok && EVP_DigestInit_ex(ctx.get(), md, nullptr) == 1 && EVP_DigestUpdate(ctx.get(), pad, block) == 1 &&
       EVP_DigestUpdate(ctx.get(), inner, n) == 1 && EVP_DigestFinal_ex(ctx.get(), mac, &m) == 1 && keep <= m;
  if (ok) std::memcpy(out, mac, keep);
  OPENSSL_cleanse(pad, sizeof pad);
  OPENSSL_cleanse(inner, sizeof inner);
  OPENSSL_cleanse(mac, sizeof mac);
  return ok;
}

}  // namespace usm

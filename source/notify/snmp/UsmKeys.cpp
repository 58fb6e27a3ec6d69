// USM key derivation and message digests with OpenSSL's hashes (RFC 3414, RFC 7860).
#include "source/notify/snmp/UsmKeys.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <memory>
#include <vector>

namespace usm {

namespace {

const EVP_MD* Hash(ORV_SnmpAuth auth) {
  switch (auth) {
    case ORV_SNMP_AUTH_MD5:
      return EVP_md5();
    case ORV_SNMP_AUTH_SHA:
      return EVP_sha1();
    case ORV_SNMP_AUTH_SHA256:
      return EVP_sha256();
    case ORV_SNMP_AUTH_SHA384:
      return EVP_sha384();
    case ORV_SNMP_AUTH_SHA512:
      return EVP_sha512();
    default:
      return nullptr;
  }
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

bool AuthDigest(ORV_SnmpAuth auth, const SecretBytes& key, const uint8_t* data, size_t length, uint8_t* out) {
  const EVP_MD* md = Hash(auth);
  if (md == nullptr || key.empty()) return false;
  uint8_t mac[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (HMAC(md, key.data(), static_cast<int>(key.size()), data, length, mac, &n) == nullptr) return false;
  size_t keep = AuthParamLength(auth);
  bool ok = keep <= n;
  if (ok) std::memcpy(out, mac, keep);
  OPENSSL_cleanse(mac, sizeof mac);
  return ok;
}

}  // namespace usm

// USM privacy protocols over OpenSSL: AES in CFB128 mode through EVP; single DES in CBC
// mode through the DES primitives, which OpenSSL 3 keeps only as deprecated interfaces
// (the EVP cipher sits in the legacy provider).
// Before any OpenSSL header, the key holder's included.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "source/notify/snmp/UsmPrivacy.hpp"

#include <openssl/des.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <atomic>
#include <memory>

#include "source/notify/snmp/UsmKeys.hpp"

namespace usm {

namespace {

// One counter serves the whole process. The function-local static is set up on the first call, and
// C++ makes that set-up run once even when threads race to it.
std::atomic<uint64_t>& SaltCounter() {
  static std::atomic<uint64_t> counter{[] {
    uint64_t start = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&start), sizeof start) != 1) start = 0x5931;
    return start;
  }()};
  return counter;
}

// Writes the high byte first whatever the host's byte order: 0x01020304 becomes 01 02 03 04. Both
// ends must build identical IV bytes, so a plain memcpy of the integer would not do on a
// little-endian machine.
void PutBE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// Fetched once, as the hashes are (UsmKeys.cpp).
const EVP_CIPHER* AesCipher(ORV_SnmpPriv priv) {
  struct Fetched {
    EVP_CIPHER* aes128 = EVP_CIPHER_fetch(nullptr, "AES-128-CFB", nullptr);
    EVP_CIPHER* aes192 = EVP_CIPHER_fetch(nullptr, "AES-192-CFB", nullptr);
    EVP_CIPHER* aes256 = EVP_CIPHER_fetch(nullptr, "AES-256-CFB", nullptr);
    ~Fetched() {
      EVP_CIPHER_free(aes128);
      EVP_CIPHER_free(aes192);
      EVP_CIPHER_free(aes256);
    }
  };
  static const Fetched fetched;
  // A null result covers an unknown protocol as well as a fetch that failed, so the null check in
  // Aes handles both.
  switch (priv) {
    case ORV_SNMP_PRIV_AES128:
      return fetched.aes128;
    case ORV_SNMP_PRIV_AES192:
      return fetched.aes192;
    case ORV_SNMP_PRIV_AES256:
      return fetched.aes256;
    default:
      return nullptr;
  }
}

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Runs both directions; encrypt is 1 or 0 as EVP_CipherInit_ex expects. CFB works as a stream, so
// output and input have the same length and no padding is added.
bool Aes(ORV_SnmpPriv priv, const SecretBytes& key, uint32_t boots, uint32_t time, const uint8_t salt[kSaltLength],
         const uint8_t* in, size_t length, std::string* out, int encrypt) {
  const EVP_CIPHER* cipher = AesCipher(priv);
  // EVP_CipherUpdate takes its length as an int, hence the upper bound checked before the cast
  // below.
  if (cipher == nullptr || key.size() < PrivKeyLength(priv) || length > 0x7FFFFFFF) return false;
  uint8_t iv[16];
  // With boots 1 and time 2 the IV is 00 00 00 01 00 00 00 02 followed by the 8 salt bytes.
  // Decryption needs the same boots, time and salt that encryption used.
  PutBE32(iv, boots);
  PutBE32(iv + 4, time);
  std::memcpy(iv + 8, salt, kSaltLength);
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  out->assign(length, '\0');
  int n = 0, tail = 0;
  auto* dst = reinterpret_cast<unsigned char*>(&(*out)[0]);
  return ctx && EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv, encrypt) == 1 &&
         EVP_CipherUpdate(ctx.get(), dst, &n, in, static_cast<int>(length)) == 1 &&
         EVP_CipherFinal_ex(ctx.get(), dst + n, &tail) == 1 && static_cast<size_t>(n) + static_cast<size_t>(tail) == length;
}

bool Des(const SecretBytes& key, const uint8_t salt[kSaltLength], const uint8_t* in, size_t length,
         std::string* out, int encrypt) {
  if (key.size() < 16) return false;
  if (!encrypt && length % 8 != 0) return false;  // RFC 3414 8.3.2 step 2
  // Rounds up to whole blocks: 13 bytes become 16, while 16 stay 16. No block is added to a full
  // one, so the pad length cannot be read back from the data.
  size_t padded = (length + 7) / 8 * 8;
  DES_cblock desKey, iv;
  std::memcpy(desKey, key.data(), 8);
  // The second 8 key bytes are the pre-IV, which is why 16 bytes are demanded above although DES
  // itself takes 8.
  for (int i = 0; i < 8; ++i) iv[i] = static_cast<unsigned char>(key.data()[8 + i] ^ salt[i]);
  DES_key_schedule schedule;
  // Unchecked because these key bytes come from a hash and carry no odd parity; the checked call
  // would turn most such keys down.
  DES_set_key_unchecked(&desKey, &schedule);
  std::string input(reinterpret_cast<const char*>(in), length);
  input.resize(padded, '\0');
  out->assign(padded, '\0');
  // DES_ncbc_encrypt writes the last cipher block back into iv, which is harmless as iv is local
  // to this call.
  DES_ncbc_encrypt(reinterpret_cast<const unsigned char*>(input.data()), reinterpret_cast<unsigned char*>(&(*out)[0]),
                   static_cast<long>(padded), &schedule, &iv, encrypt ? DES_ENCRYPT : DES_DECRYPT);
  OPENSSL_cleanse(desKey, sizeof desKey);
  OPENSSL_cleanse(&schedule, sizeof schedule);
  // When encrypting, this copy holds the padded plaintext, so it is wiped along with the key
  // material.
  OPENSSL_cleanse(&input[0], input.size());
  return true;
}

}  // namespace

// Relaxed order is enough: fetch_add alone gives concurrent callers different numbers, and no
// other data is published through the counter.
void NextSalt(ORV_SnmpPriv priv, uint32_t engineBoots, uint8_t salt[kSaltLength]) {
  uint64_t n = SaltCounter().fetch_add(1, std::memory_order_relaxed);
  if (priv == ORV_SNMP_PRIV_DES) {
    PutBE32(salt, engineBoots);
    // DES keeps the low half of the counter, since engineBoots takes the other four bytes.
    PutBE32(salt + 4, static_cast<uint32_t>(n));
    return;
  }
  PutBE32(salt, static_cast<uint32_t>(n >> 32));
  PutBE32(salt + 4, static_cast<uint32_t>(n));
}

// For DES the boots and time arguments go unused, because NextSalt has already put the boots into
// the salt.
bool Encrypt(ORV_SnmpPriv priv, const SecretBytes& key, uint32_t engineBoots, uint32_t engineTime,
             const uint8_t salt[kSaltLength], const uint8_t* plain, size_t length, std::string* cipher) {
  if (priv == ORV_SNMP_PRIV_DES) return Des(key, salt, plain, length, cipher, 1);
  return Aes(priv, key, engineBoots, engineTime, salt, plain, length, cipher, 1);
}

// True means that the cipher ran, not that the key was right: neither mode checks its result, so a
// wrong key yields garbage and still returns true.
bool Decrypt(ORV_SnmpPriv priv, const SecretBytes& key, uint32_t engineBoots, uint32_t engineTime,
             const uint8_t salt[kSaltLength], const uint8_t* cipher, size_t length, std::string* plain) {
  if (priv == ORV_SNMP_PRIV_DES) return Des(key, salt, cipher, length, plain, 0);
  return Aes(priv, key, engineBoots, engineTime, salt, cipher, length, plain, 0);
}

}  // namespace usm

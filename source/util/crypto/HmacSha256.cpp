/*
 * Computes the MAC in a single OpenSSL call and returns its raw bytes, not hex; an empty string
 * means that the call failed.
 */
#include "source/util/crypto/HmacSha256.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

std::string HmacSha256(const std::string& key, const std::string& text) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &length) == nullptr)
    return std::string();
  return std::string(reinterpret_cast<const char*>(mac), length);
}

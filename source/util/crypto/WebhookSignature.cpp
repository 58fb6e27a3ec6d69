/*
 * Decodes a prefixed secret into raw HMAC key bytes, which the caller then passes back in to sign
 * messages.
 */
#include "source/util/crypto/WebhookSignature.hpp"

#include <cstring>
#include <vector>

#include "source/util/crypto/HmacSha256.hpp"
#include "source/util/text/Base64.hpp"

namespace webhooks {

std::string SigningKey(const std::string& secret) {
  const size_t prefix = std::strlen(kSecretPrefix);
  // A secret shorter than the prefix also fails here, so substr cannot throw.
  if (secret.compare(0, prefix, kSecretPrefix) != 0) return std::string();
  const std::string text = secret.substr(prefix);
  const int length = static_cast<int>(text.size());
  std::vector<unsigned char> key(static_cast<size_t>(Base64DecodedMaxLength(length)) + 1);
  const int n = Base64Decode(text.data(), key.data(), length, static_cast<int>(key.size()));
  // The explicit length keeps zero bytes in the key; a negative n would wrap to a huge size.
  return std::string(reinterpret_cast<const char*>(key.data()), static_cast<size_t>(n > 0 ? n : 0));
}

std::string Signature(const std::string& key, const std::string& id, long long timestamp,
                      const std::string& body) {
  // Id "a", timestamp 5 and body "{}" give "a.5.{}".
  const std::string content = id + "." + std::to_string(timestamp) + "." + body;
  return "v1," + Base64Of(HmacSha256(key, content));
}

}  // namespace webhooks

// Standard Webhooks symmetric signatures (version "v1"): the key is the base64 text after
// "whsec_", the signed content "{id}.{timestamp}.{body}", the header value
// "v1," + base64(HMAC-SHA256(key, content)). Safe on any thread.
#pragma once

#include <string>

namespace webhooks {

constexpr char kSecretPrefix[] = "whsec_";

// The key bytes of a "whsec_" secret, or "" when the prefix is missing or nothing
// decodes after it.
std::string SigningKey(const std::string& secret);

// The webhook-signature value for body sent with that id and timestamp (Unix seconds).
std::string Signature(const std::string& key, const std::string& id, long long timestamp,
                      const std::string& body);

}  // namespace webhooks

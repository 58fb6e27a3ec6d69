#include "source/outbox/NotificationId.hpp"

#include "source/util/crypto/Digest.hpp"

std::string NotificationIdOf(const OutboxItem& item) {
  if (!item.messageId.empty()) return item.messageId;
  // Not a secret, only a name: a digest spreads the three over the id's digits.
  const std::string name = std::to_string(item.id) + "/" + std::to_string(item.created) + "/" + item.destination;
  unsigned char digest[16];
  MD5Digest(name.data(), name.size(), digest);
  char hex[33];
  DigestToHex(digest, hex);
  return std::string("msg_") + hex;
}

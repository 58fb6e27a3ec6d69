// SMTP AUTH mechanics: login-name variants, PLAIN (RFC 4616), CRAM-MD5 (RFC 2195).
#include "source/notify/mail/SMTPAuth.hpp"

#include "source/util/crypto/Digest.hpp"
#include "source/util/text/Base64.hpp"

namespace smtp_auth {

// Builds the texts a client sends during SMTP AUTH. LoginName forms the possible login names,
// PlainArgument packs a PLAIN message, and for CRAM-MD5 the server's challenge must pass through
// DecodeChallenge before CramMd5Answer hashes it. Nothing is kept between calls, so the caller
// carries each result to the next step.
bool LoginName(const std::string& user, const std::string& shortHost, const std::string& fullHost, int variant,
               std::string* name) {
  if (variant == 0) {
    *name = user;
    return true;
  }
  const std::string* host = variant == 1 ? &shortHost : variant == 2 ? &fullHost : nullptr;
  if (host == nullptr || host->empty()) return false;
  *name = user + "@" + *host;
  return true;
}

std::string PlainArgument(const std::string& authorization, const std::string& authentication,
                          const std::string& password) {
  // The separators are added as char values, which keeps the NUL bytes; a "\0" literal would
  // append nothing.
  return Base64Of(authorization + '\0' + authentication + '\0' + password);
}

std::string DecodeChallenge(const std::string& base64) {
  const int length = static_cast<int>(base64.size());
  std::string bytes(static_cast<size_t>(Base64DecodedMaxLength(length)), '\0');
  if (bytes.empty()) return bytes;
  int n = Base64Decode(base64.data(), reinterpret_cast<unsigned char*>(&bytes[0]), length,
                       static_cast<int>(bytes.size()));
  bytes.resize(static_cast<size_t>(n));
  return bytes;
}

std::string CramMd5Answer(const std::string& login, const std::string& password, const std::string& challenge) {
  unsigned char digest[16];
  // The challenge is the message and the password is the key. Both go in with their lengths, so
  // NUL bytes in the challenge count.
  HmacMD5(challenge.data(), challenge.size(), password.data(), password.size(), digest);
  // Room for 32 digits and the terminator.
  char hex[33];
  DigestToHex(digest, hex);
  return Base64Of(login + " " + hex);
}

}  // namespace smtp_auth

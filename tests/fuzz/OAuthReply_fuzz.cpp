// Fuzz target: what an OAuth2 endpoint or a mail server sends about tokens: the token
// and error answers, the device authorization answer, the EHLO offer of the OAuth2
// mechanisms and the Base64 JSON of an error challenge. The first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "source/notify/mail/SMTPOAuth.hpp"
#include "source/util/oauth/OAuthReply.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0: {
      oauth::TokenReply reply;
      if (oauth::ParseTokenReply(text, &reply)) (void)oauth::ErrorText(reply);
      break;
    }
    case 1: {
      oauth::DeviceAuthorization start;
      (void)oauth::ParseDeviceAuthorization(text, &start);
      break;
    }
    case 2: (void)smtp_oauth::Offers(text, "OAUTHBEARER"); break;
    default: (void)smtp_oauth::ErrorChallengeText(text); break;
  }
  return 0;
}

// OrvNTLMAuthenticator: the "NTLM" HTTP scheme with NTLM version 1 responses: a negotiate
// message (type 1) to a bare challenge, an authenticate message (type 3) to the server's
// challenge message (type 2). Messages travel Base64-encoded. No state between calls.
#pragma once

#include <cstdint>
#include <string>

#include "source/util/http/HttpAuthenticator.hpp"

class OrvNTLMAuthenticator : public OrvAuthenticator {
 public:
  OrvNTLMAuthenticator() : OrvAuthenticator("NTLM") {}
  int authenticate(CHttpRequest& request, const CHttpResponse& response, const char* user,
                   const char* password) override;

  // The pieces, for tests and the fuzz target.
  static std::string NegotiateMessage(const std::string& domain, const std::string& workstation);
  static std::string AuthenticateMessage(const std::string& domain, const std::string& user,
                                         const std::string& workstation, const std::string& password,
                                         const uint8_t challenge[8]);
  // The server challenge of a type 2 message; false when the message is too short or
  // not a challenge message.
  static bool ServerChallenge(const unsigned char* message, int length, uint8_t challenge[8]);
  static void LmHash(const std::string& password, uint8_t hash[16]);
  static void NtHash(const std::string& password, uint8_t hash[16]);
  static void Response(const uint8_t hash[16], const uint8_t challenge[8], uint8_t response[24]);
  static void DesKey(const uint8_t seven[7], uint8_t key[8]);
};

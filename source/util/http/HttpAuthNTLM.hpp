// OrvNTLMAuthenticator: the "NTLM" HTTP scheme: a negotiate message (type 1) to a bare
// challenge, an authenticate message (type 3) to the server's challenge message (type 2).
// The answer is NTLMv2 and LMv2 with extended session security (MS-NLMP 3.3.2); NTLMv1
// only when ORVNOTIFY_NTLM_V1=1 asks for it, for old servers. Messages travel
// Base64-encoded. No state between calls.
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

  // NTLMv2 (HttpAuthNTLMv2.cpp).
  struct Challenge {
    uint8_t serverChallenge[8];
    uint32_t flags = 0;
    std::string targetInfo;  // the AV pairs, as sent
  };
  // A type 2 message with its target information; false when any part lies outside it.
  static bool ParseChallenge(const unsigned char* message, int length, Challenge* out);
  // NTOWFv2: HMAC-MD5 under the NT hash of UNICODE(upper-case user + domain).
  static void NtOwfV2(const std::string& password, const std::string& user, const std::string& domain,
                      uint8_t key[16]);
  // The LMv2 (24 bytes) and NTLMv2 (NTProofStr then the client blob) responses for time
  // (FILETIME, 100 ns since 1601) and the client's 8-byte challenge.
  static void ResponsesV2(const uint8_t key[16], const Challenge& challenge, uint64_t time,
                          const uint8_t clientChallenge[8], std::string* lm, std::string* nt);
  static std::string NegotiateMessageV2(const std::string& domain, const std::string& workstation);
  // The type 3 message; the LM response is zeros when the server sent a time stamp
  // (MS-NLMP 3.1.5.1.2). A null time takes the server's time stamp or the clock, a null
  // client challenge random bytes.
  static std::string AuthenticateMessageV2(const std::string& domain, const std::string& user,
                                           const std::string& workstation, const std::string& password,
                                           const Challenge& challenge, const uint64_t* time = nullptr,
                                           const uint8_t* clientChallenge = nullptr);
  // True when ORVNOTIFY_NTLM_V1=1.
  static bool VersionOneRequested();
  static void LmHash(const std::string& password, uint8_t hash[16]);
  static void NtHash(const std::string& password, uint8_t hash[16]);
  static void Response(const uint8_t hash[16], const uint8_t challenge[8], uint8_t response[24]);
  static void DesKey(const uint8_t seven[7], uint8_t key[8]);
};

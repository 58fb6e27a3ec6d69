// The client messages of the two OAuth2 SASL mechanisms for SMTP AUTH (RFC 4954):
// OAUTHBEARER (RFC 7628 3.1) and XOAUTH2 (the older form the large mail providers still
// take), what an EHLO reply offers, and the server's error challenge (RFC 7628 3.2.2).
//
//   OAUTHBEARER: gs2-header kvsep *(key "=" value kvsep) kvsep
//                "n,a=" saslname "," ^A ["host=" host ^A "port=" port ^A] "auth=Bearer " token ^A ^A
//   XOAUTH2:     "user=" user ^A "auth=Bearer " token ^A ^A
//
// (^A is the byte 0x01; saslname escapes "," as "=2C" and "=" as "=3D", RFC 5801 4.)
// Pure functions; safe on any thread.
#pragma once

#include <string>

namespace smtp_oauth {

// The initial client response before Base64 (host and port are left out when host is "").
std::string OAuthBearerMessage(const std::string& user, const std::string& token, const std::string& host = "",
                               unsigned port = 0);
std::string XOAuth2Message(const std::string& user, const std::string& token);

// The answer to an error challenge: OAUTHBEARER sends ^A (RFC 7628 3.2.3), XOAUTH2 an
// empty line; the server then ends the exchange with its 535.
std::string ErrorChallengeAnswer(bool oauthBearer);

// Whether an EHLO reply's AUTH line names the mechanism (whole words, any case).
bool Offers(const std::string& ehloReply, const std::string& mechanism);

// The JSON of an error challenge (RFC 7628 3.2.2) from the 334 reply's Base64 text, as
// "status=invalid_token scope=..." for the failure line; "" when it is not one.
std::string ErrorChallengeText(const std::string& base64);

}  // namespace smtp_oauth

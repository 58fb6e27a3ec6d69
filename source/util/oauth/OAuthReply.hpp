// The JSON answers of an OAuth2 endpoint: the token response (RFC 6749 5.1), the error
// response (RFC 6749 5.2, also the device grant's authorization_pending, slow_down,
// access_denied and expired_token of RFC 8628 3.5) and the device authorization
// response (RFC 8628 3.2). Pure functions; safe on any thread.
#pragma once

#include <string>

namespace oauth {

struct TokenReply {
  std::string accessToken;
  std::string tokenType;
  std::string refreshToken;  // "" when the endpoint did not rotate it
  long long expiresIn = -1;  // seconds; -1 when not given
  std::string error;         // RFC 6749 5.2 "error", "" on success
  std::string errorDescription;
};

struct DeviceAuthorization {
  std::string deviceCode;
  std::string userCode;
  std::string verificationUri;
  std::string verificationUriComplete;  // "" when not given
  long long expiresIn = -1;
  long long interval = -1;  // seconds between polls; -1 when not given (RFC 8628 says 5)
};

// False when the body is not a JSON object. Members of the wrong type count as absent;
// a number given as a string of digits (as some endpoints send expires_in) counts.
bool ParseTokenReply(const std::string& body, TokenReply* reply);
// False when the body is not a JSON object or lacks device_code, user_code or the
// verification URI (also read as "verification_url", as some endpoints name it).
bool ParseDeviceAuthorization(const std::string& body, DeviceAuthorization* reply);

// "error: description" or "error" for a failure line (control characters dropped).
std::string ErrorText(const TokenReply& reply);

}  // namespace oauth

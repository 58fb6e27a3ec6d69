/*
 * Turns a destination's OAuth2 keys into a grant and fetches bearer tokens with it. Configure
 * checks that the keys fit together and fills the grant; Token hands that grant to the oauth code
 * and maps a failure to a web result code. Configure must succeed with a token URL before Token is
 * of use, which Configured tells.
 */
#include "source/notify/hosted/ClientCredentials.hpp"

#include "orvnotify/orvnotify_web.h"

namespace hosted {

namespace {

// A failed grant as a web code: the transport's own failure where there was one.
int GrantFailure(const oauth::Failure& failure) {
  switch (failure.status) {
    case oauth::Status::kUnreachable:
    case oauth::Status::kTimeout:
    case oauth::Status::kTlsFailed:
      // A non-zero transport code is kept, shifted into the web family. Without one, a TLS failure
      // has its own code, while unreachable and timeout share ORV_WEB_NO_EXCHANGE.
      if (failure.transportCode != 0) return ORVNOTIFY_FAMILY_WEB + failure.transportCode;
      return failure.status == oauth::Status::kTlsFailed ? ORV_WEB_TLS_FAILED : ORV_WEB_NO_EXCHANGE;
    case oauth::Status::kFileFailed:
      return ORV_WEB_NO_SECRET;
    case oauth::Status::kBadArgument:
      return ORV_WEB_BAD_DESTINATION;
    default:
      return ORV_WEB_TOKEN_REFUSED;
  }
}

}  // namespace

int ClientCredentials::Configure(const ClientCredentialKeys& keys, int timeoutS, const net::ProxySettings& proxy,
                                 std::string* error) {
  if (keys.tokenUrl.empty()) {
    // secretGiven is tested rather than clientSecret, which is empty when the secret is given as a
    // file.
    if (!keys.clientId.empty() || keys.secretGiven || !keys.scope.empty()) {
      *error = "client_id, client_secret and scope go with oauth_token_url";
      return ORV_WEB_BAD_DESTINATION;
    }
    return 0;
  }
  if (keys.clientId.empty()) {
    *error = "oauth_token_url needs client_id";
    return ORV_WEB_BAD_DESTINATION;
  }
  m_grant.client.tokenUrl = keys.tokenUrl;
  m_grant.client.clientId = keys.clientId;
  m_grant.client.scope = keys.scope;
  m_grant.client.clientSecret = keys.clientSecret;
  m_grant.clientSecretFile = keys.clientSecretFile;
  // The grant counts in milliseconds: 30 seconds become 30000.
  m_grant.client.timeoutMs = timeoutS * 1000;
  // The endpoint is reached the way the destination is.
  m_grant.client.proxy = proxy;
  m_configured = true;
  return 0;
}

// Changes no member, so a configured object can be shared. *token is written only on success and
// *error only on failure.
int ClientCredentials::Token(bool renew, const Deadline& deadline, std::string* token, std::string* error) const {
  oauth::GrantedToken granted;
  oauth::Failure failure;
  if (oauth::AccessToken(m_grant, renew ? oauth::kNew : oauth::kCachedOrNew, deadline, &granted, &failure) !=
      oauth::Status::kOk) {
    *error = "OAuth2 token: " + failure.text;
    return GrantFailure(failure);
  }
  *token = granted.accessToken;
  return 0;
}

}  // namespace hosted

// OAuth2 client credentials (RFC 6749 4.4) for a web destination's bearer token (RFC
// 6750 2.1): oauth_token_url, client_id, client_secret (inline, _file or _env) and scope,
// the token fetched with client_secret_basic and kept in the token cache (a 0600 file
// under $XDG_CACHE_HOME/orvnotify) until it expires. JSON webhooks and the web channel
// read their keys into the same settings and ask for tokens the same way. Immutable once
// configured; any thread.
#pragma once

#include <string>

#include "source/util/net/Deadline.hpp"
#include "source/util/net/ProxySettings.hpp"
#include "source/util/oauth/OAuthGrant.hpp"

namespace hosted {

// The keys as a destination gives them ("" when absent).
struct ClientCredentialKeys {
  std::string tokenUrl;          // oauth_token_url
  std::string clientId;          // client_id
  std::string clientSecretFile;  // client_secret_file: read when a token is needed
  std::string clientSecret;      // client_secret inline or from its environment variable
  bool secretGiven = false;      // client_secret in any of its forms
  std::string scope;             // scope
};

class ClientCredentials {
 public:
  // No token URL: none are used (and then no other key may be given). 0, or
  // ORV_WEB_BAD_DESTINATION with *error.
  int Configure(const ClientCredentialKeys& keys, int timeoutS, const net::ProxySettings& proxy, std::string* error);
  bool Configured() const { return m_configured; }
  // The access token: the cached one while it lasts, a fresh one when renew (the server
  // refused the last). 0, or a web result code with *error naming the endpoint's reason.
  int Token(bool renew, const Deadline& deadline, std::string* token, std::string* error) const;

 private:
  bool m_configured = false;
  oauth::Grant m_grant;
};

}  // namespace hosted

// Access tokens from a token endpoint, cached: the refresh_token grant (RFC 6749 6) when
// a refresh-token file is given, else client_credentials (RFC 6749 4.4). A token from the
// cache is handed out until 60 s before its expiry (TokenCache); a granted one is cached
// when the endpoint gives its lifetime. A refresh_token in the answer replaces the one in
// the file (written atomically, mode 0600). Used by mail's XOAUTH2 and OAUTHBEARER and by
// the web destinations' client credentials.
//
//   oauth::Grant grant;                    // who asks, where, for what
//   grant.client.tokenUrl = "https://login.example/token";
//   grant.client.clientId = "id";
//   grant.clientSecretFile = "/etc/orvnotify/secret";   // or grant.client.clientSecret
//   oauth::GrantedToken token;
//   oauth::Failure failure;
//   if (oauth::AccessToken(grant, oauth::kCachedOrNew, deadline, &token, &failure) != oauth::Status::kOk) ...
//   ... the server refused token.accessToken and token.fromCache:
//   oauth::AccessToken(grant, oauth::kNew, deadline, &token, &failure);   // once
//
// Safe on any thread; concurrent callers of one grant may each ask the endpoint.
#pragma once

#include <string>

#include "source/util/net/Deadline.hpp"
#include "source/util/oauth/OAuthTokenCache.hpp"
#include "source/util/oauth/OAuthTypes.hpp"

namespace oauth {

struct Grant {
  Client client;
  std::string clientSecretFile;  // read (first line) into client.clientSecret when not empty
  std::string refreshTokenFile;  // the refresh_token grant with the token on its first line
};

enum Freshness {
  kCachedOrNew,  // the cached token while it lasts, else a new one
  kNew,          // a new one; the cached one (refused by a server) is forgotten
};

struct GrantedToken {
  std::string accessToken;
  bool fromCache = false;
};

Status AccessToken(const Grant& grant, Freshness freshness, const Deadline& deadline, GrantedToken* token,
                   Failure* failure, const TokenCache& cache = TokenCache());

// The cache entry of a grant (its four parts).
CacheKey KeyOf(const Grant& grant);

}  // namespace oauth

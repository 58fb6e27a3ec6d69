// The token and device endpoints of the two large mail providers (--oauth-provider):
// one table, written from each provider's published OAuth2 documentation, so that an
// endpoint that moves is changed in one row. Explicit URLs always take their place.
// Constant data; safe on any thread.
#pragma once

#include <string>

namespace oauth {

struct Provider {
  const char* name;
  const char* tokenUrl;
  const char* deviceUrl;
  const char* mailScope;  // a user's token (refresh_token, device grant) that may send mail over SMTP
  const char* appScope;   // an application's token (client_credentials); "" when the provider has none
};

// The scope a grant asks for by default: the application's for client_credentials (a
// grant without a refresh token), else the user's mail scope.
const char* DefaultScope(const Provider& provider, bool withRefreshToken);

// The provider of that name, or null.
const Provider* FindProvider(const std::string& name);

}  // namespace oauth

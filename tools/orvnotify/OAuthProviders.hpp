// --oauth-provider NAME: the provider's endpoints and mail scope, from the library's one
// table (ORVOAuthProvider).
#pragma once

#include <string>

namespace cli {

struct OAuthProvider {
  std::string tokenUrl;
  std::string deviceUrl;
  std::string mailScope;  // a user's (refresh_token, device grant)
  std::string appScope;   // an application's (client_credentials)
};

// UsageError naming the known providers for any other name.
OAuthProvider FindOAuthProvider(const std::string& name);

}  // namespace cli

#include "OAuthProviders.hpp"

#include "Options.hpp"
#include "orvnotify/orvnotify_oauth.h"

namespace cli {

OAuthProvider FindOAuthProvider(const std::string& name) {
  const char* tokenUrl = nullptr;
  const char* deviceUrl = nullptr;
  const char* scope = nullptr;
  const char* appScope = nullptr;
  if (ORVOAuthProvider(name.c_str(), &tokenUrl, &deviceUrl, &scope, &appScope) != 0)
    throw UsageError("--oauth-provider takes microsoft or google");
  return {tokenUrl, deviceUrl, scope, appScope};
}

}  // namespace cli

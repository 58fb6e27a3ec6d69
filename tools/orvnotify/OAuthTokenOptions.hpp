// The OAuth2 options of `orvnotify mail` (and of its outbox items): where the access
// token comes from, as the library's ORV_OAuthToken. Exactly one source: a file
// (--oauth-token-file, "-" for standard input), a command (--oauth-token-command), a
// grant (--oauth-token-url or --oauth-provider with --oauth-client-id), else the
// environment variable ORVNOTIFY_OAUTH_TOKEN. No option holds a token or a secret
// itself: the secrets stay in files, so the outbox keeps only where they are.
#pragma once

#include <string>
#include <vector>

#include "Options.hpp"
#include "WebProxy.hpp"
#include "orvnotify/orvnotify_oauth.h"

namespace cli {

std::vector<Option> OAuthTokenOptions();

// The proxy before a token or device endpoint, as `orvnotify web` chooses one for a URL
// (the environment's, for its scheme and host).
WebProxy EndpointProxy(const Args& args, const std::string& url);

// Whether the arguments name a token source (ORVNOTIFY_OAUTH_TOKEN counts when no
// password file is given).
bool GivesOAuthToken(const Args& args);

// The token source of the arguments, with its texts owned here. UsageError for two
// sources at once, or a grant without its client id or token URL.
class OAuthTokenArgs {
 public:
  explicit OAuthTokenArgs(const Args& args);
  OAuthTokenArgs(const OAuthTokenArgs&) = delete;
  OAuthTokenArgs& operator=(const OAuthTokenArgs&) = delete;
  const ORV_OAuthToken* Token() const { return &m_token; }

 private:
  std::string m_value, m_tokenUrl, m_clientId, m_secretFile, m_refreshFile, m_scope;
  std::string m_proxyHost, m_proxyUser, m_proxyPassword;
  ORV_OAuthToken m_token{};
};

}  // namespace cli

#include "OAuthTokenOptions.hpp"

#include <cstdlib>

#include "OAuthProviders.hpp"

namespace cli {

std::vector<Option> OAuthTokenOptions() {
  return {{"oauth-token-file", 0, "FILE", "XOAUTH2/OAUTHBEARER: the access token is the first line of FILE\n(- reads standard input)"},
          {"oauth-token-command", 0, "CMD", "the access token is the first line that CMD (run by /bin/sh -c)\nprints"},
          {"oauth-token-url", 0, "URL", "grant the token at this endpoint (refresh_token with\n--oauth-refresh-token-file, else client_credentials)"},
          {"oauth-provider", 0, "NAME", "microsoft or google: their token endpoint and mail scope"},
          {"oauth-client-id", 0, "ID", "the OAuth2 client id of the grant"},
          {"oauth-client-secret-file", 0, "FILE", "the client secret: the first line of FILE"},
          {"oauth-refresh-token-file", 0, "FILE", "the refresh token: the first line of FILE (replaced when\nthe endpoint rotates it)"},
          {"oauth-scope", 0, "SCOPE", "the scope asked for"}};
}

WebProxy EndpointProxy(const Args& args, const std::string& url) {
  const std::string scheme = url.compare(0, 6, "https:") == 0 ? "https" : "http";
  const size_t start = url.find("://") == std::string::npos ? 0 : url.find("://") + 3;
  return ChooseWebProxy(args, scheme, url.substr(start, url.find_first_of(":/", start) - start));
}

bool GivesOAuthToken(const Args& args) {
  for (const char* option : {"oauth-token-file", "oauth-token-command", "oauth-token-url", "oauth-provider"})
    if (args.Has(option)) return true;
  const char* variable = std::getenv("ORVNOTIFY_OAUTH_TOKEN");
  return variable != nullptr && *variable != '\0' && !args.Has("password-file");
}

OAuthTokenArgs::OAuthTokenArgs(const Args& args) {
  const bool grant = args.Has("oauth-token-url") || args.Has("oauth-provider");
  const int sources = (args.Has("oauth-token-file") ? 1 : 0) + (args.Has("oauth-token-command") ? 1 : 0) + (grant ? 1 : 0);
  if (sources > 1)
    throw UsageError("give one of --oauth-token-file, --oauth-token-command and --oauth-token-url");
  if (!grant) {
    for (const char* option : {"oauth-client-id", "oauth-client-secret-file", "oauth-refresh-token-file", "oauth-scope"})
      if (args.Has(option)) throw UsageError(std::string("--") + option + " needs --oauth-token-url or --oauth-provider");
  }
  if (args.Has("oauth-token-file")) {
    m_value = args.Get("oauth-token-file");
    m_token.from = ORV_OAUTH_TOKEN_FILE;
  } else if (args.Has("oauth-token-command")) {
    m_value = args.Get("oauth-token-command");
    m_token.from = ORV_OAUTH_TOKEN_COMMAND;
  } else if (grant) {
    m_token.from = ORV_OAUTH_TOKEN_GRANT;
    const OAuthProvider provider =
        args.Has("oauth-provider") ? FindOAuthProvider(args.Get("oauth-provider")) : OAuthProvider();
    m_tokenUrl = args.Get("oauth-token-url", provider.tokenUrl);
    m_scope = args.Get("oauth-scope", args.Has("oauth-refresh-token-file") ? provider.mailScope : provider.appScope);
    if (!args.Has("oauth-client-id")) throw UsageError("a token grant needs --oauth-client-id");
    m_clientId = args.Get("oauth-client-id");
    m_secretFile = args.Get("oauth-client-secret-file");
    m_refreshFile = args.Get("oauth-refresh-token-file");
    const WebProxy proxy = EndpointProxy(args, m_tokenUrl);
    m_proxyHost = proxy.host;
    m_proxyUser = proxy.user;
    m_proxyPassword = proxy.password;
    m_token.proxyType = proxy.type;
    m_token.proxyPort = proxy.port;
  } else {
    m_token.from = ORV_OAUTH_TOKEN_ENV;
  }
  m_token.value = m_value.c_str();
  m_token.tokenUrl = m_tokenUrl.c_str();
  m_token.clientId = m_clientId.c_str();
  m_token.clientSecretFile = m_secretFile.empty() ? nullptr : m_secretFile.c_str();
  m_token.refreshTokenFile = m_refreshFile.empty() ? nullptr : m_refreshFile.c_str();
  m_token.scope = m_scope.empty() ? nullptr : m_scope.c_str();
  m_token.proxyHost = m_proxyHost.c_str();
  m_token.proxyUser = m_proxyUser.c_str();
  m_token.proxyPassword = m_proxyPassword.c_str();
}

}  // namespace cli

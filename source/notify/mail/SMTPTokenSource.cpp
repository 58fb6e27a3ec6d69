// CSMTPTokenSource: the five sources of an access token and the mail codes of their failures.
#include "source/notify/mail/SMTPTokenSource.hpp"

#include <openssl/crypto.h>

#include <cstdlib>

#include "source/util/oauth/OAuthPrivateFile.hpp"
#include "source/util/oauth/OAuthTokenCommand.hpp"

namespace {

// Supplies the access token for a mail login from whichever source Set recorded. Get dispatches on
// that source: text, file, environment and command are handled in place, while a grant goes
// through Grant, which Renew also uses to demand a new token. Each call clears the failure text
// first, and a failing path leaves a new one beside its mail code. m_fromCache links the calls:
// Get or Renew sets it, and CanRenew reads it after a refusal.
std::string Copy(const char* text) { return text != nullptr ? text : ""; }

// Several causes share a code: an unusable reply counts as a refused token, so the failure text is
// what tells them apart. The return after the switch catches values outside the enumeration.
int MailCode(oauth::Status status) {
  switch (status) {
    case oauth::Status::kOk: return 0;
    case oauth::Status::kRefused: return ORV_MAIL_TOKEN_REFUSED;
    case oauth::Status::kUnreachable: return ORV_MAIL_TOKEN_UNREACHABLE;
    case oauth::Status::kTimeout: return ORV_MAIL_TIMEOUT;
    case oauth::Status::kTlsFailed: return ORV_MAIL_TLS_FAILED;
    case oauth::Status::kBadReply: return ORV_MAIL_TOKEN_REFUSED;
    case oauth::Status::kFileFailed: return ORV_MAIL_TOKEN_UNAVAILABLE;
    case oauth::Status::kBadArgument: return ORV_MAIL_BAD_ARGUMENT;
  }
  return ORV_MAIL_TOKEN_REFUSED;
}

}  // namespace

void CSMTPTokenSource::Set(const ORV_OAuthToken* token) {
  m_set = token != nullptr;
  m_fromCache = false;
  // The wipe has to precede clear, which only resets the length and may leave the old token's
  // bytes in memory.
  if (!m_value.empty()) OPENSSL_cleanse(&m_value[0], m_value.size());
  m_value.clear();
  // Starting from a fresh grant keeps settings of an earlier source from mixing with the new ones,
  // and Set with null leaves none behind.
  m_grant = oauth::Grant();
  if (token == nullptr) return;
  m_from = token->from;
  m_value = Copy(token->value);
  m_grant.client.tokenUrl = Copy(token->tokenUrl);
  m_grant.client.clientId = Copy(token->clientId);
  m_grant.client.scope = Copy(token->scope);
  m_grant.clientSecretFile = Copy(token->clientSecretFile);
  m_grant.refreshTokenFile = Copy(token->refreshTokenFile);
  m_grant.client.proxy = net::ProxySettings::Of(token->proxyType, Copy(token->proxyHost), token->proxyPort,
                                                Copy(token->proxyUser), Copy(token->proxyPassword));
}

int CSMTPTokenSource::Unavailable(const std::string& text) {
  m_failure = text;
  return ORV_MAIL_TOKEN_UNAVAILABLE;
}

int CSMTPTokenSource::Grant(oauth::Freshness freshness, const Deadline& deadline, std::string* token) {
  // A deadline that has already passed gives 1 ms, so the time-out stays positive.
  if (deadline.IsSet()) m_grant.client.timeoutMs = deadline.LeftMs() > 0 ? deadline.LeftMs() : 1;
  oauth::GrantedToken granted;
  oauth::Failure failure;
  const oauth::Status status = oauth::AccessToken(m_grant, freshness, deadline, &granted, &failure);
  // Recorded before the status check, so it matches the latest attempt even when that fails.
  m_fromCache = granted.fromCache;
  if (status != oauth::Status::kOk) {
    m_failure = failure.text;
    return MailCode(status);
  }
  *token = granted.accessToken;
  // The caller now has its own copy, so this one is wiped before its memory is released.
  OPENSSL_cleanse(&granted.accessToken[0], granted.accessToken.size());
  return 0;
}

int CSMTPTokenSource::Get(const Deadline& deadline, std::string* token) {
  m_failure.clear();
  // Sources other than the grant do not touch this flag, so without the reset an earlier cached
  // grant could still make CanRenew true.
  m_fromCache = false;
  if (!m_set) return Unavailable("no access token was given");
  switch (m_from) {
    case ORV_OAUTH_TOKEN_TEXT:
      if (m_value.empty()) return Unavailable("the access token is empty");
      *token = m_value;
      return 0;
    case ORV_OAUTH_TOKEN_FILE:
      if (!oauth::ReadFirstLine(m_value, token))
        return Unavailable("cannot read an access token from " + (m_value == "-" ? "standard input" : m_value));
      return 0;
    case ORV_OAUTH_TOKEN_ENV: {
      const char* value = std::getenv(kVariable);
      // A variable that is set but empty is treated as missing, so no login is tried with an empty
      // token.
      if (value == nullptr || *value == '\0') return Unavailable(std::string(kVariable) + " is not set");
      *token = value;
      return 0;
    }
    case ORV_OAUTH_TOKEN_COMMAND: {
      std::string failure;
      if (!oauth::RunTokenCommand(m_value, deadline, token, &failure)) return Unavailable(failure);
      return 0;
    }
    case ORV_OAUTH_TOKEN_GRANT: return Grant(oauth::kCachedOrNew, deadline, token);
  }
  return Unavailable("unknown token source");
}

// kNew replaces Get's kCachedOrNew here, because a cached token has just been refused. The source
// is not checked, so callers ask CanRenew first.
int CSMTPTokenSource::Renew(const Deadline& deadline, std::string* token) {
  m_failure.clear();
  return Grant(oauth::kNew, deadline, token);
}

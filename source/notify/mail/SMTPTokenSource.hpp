// CSMTPTokenSource: where the mail session's OAuth2 access token comes from (a text, a
// file, ORVNOTIFY_OAUTH_TOKEN, a command, or a grant with its cache: ORV_OAuthToken), kept
// as owned copies so that the caller's strings may go. Get gives the token for one login;
// after a refusal Renew gives a new one once, when the refused token came from the cache
// (a token granted for this very call is not asked for again). Failures are mail result
// codes with a text for the error line that never holds a secret. One session's; not
// shared between threads.
#pragma once

#include <string>

#include "orvnotify/orvnotify_oauth.h"
#include "source/util/net/Deadline.hpp"
#include "source/util/oauth/OAuthGrant.hpp"

class CSMTPTokenSource {
 public:
  static constexpr const char* kVariable = "ORVNOTIFY_OAUTH_TOKEN";

  void Set(const ORV_OAuthToken* token);
  bool IsSet() const { return m_set; }

  // 0 and the token, or ORV_MAIL_TOKEN_* (or the TLS or time-out code) with Failure().
  int Get(const Deadline& deadline, std::string* token);
  // Whether a refused token may be replaced: it came from the grant's cache.
  bool CanRenew() const { return m_from == ORV_OAUTH_TOKEN_GRANT && m_fromCache; }
  // A new grant in place of the refused cached token.
  int Renew(const Deadline& deadline, std::string* token);
  const std::string& Failure() const { return m_failure; }

 private:
  int Grant(oauth::Freshness freshness, const Deadline& deadline, std::string* token);
  int Unavailable(const std::string& text);

  bool m_set = false;
  ORV_OAuthTokenFrom m_from = ORV_OAUTH_TOKEN_TEXT;
  std::string m_value;
  oauth::Grant m_grant;
  bool m_fromCache = false;
  std::string m_failure;
};

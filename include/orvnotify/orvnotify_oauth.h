/* ORVNotify C interface: OAuth2 access tokens for the mail calls (SASL XOAUTH2 and
 * OAUTHBEARER, RFC 7628) and the device login that gets a refresh token (RFC 8628).
 * Includable from C. */
#ifndef ORVNOTIFY_OAUTH_H
#define ORVNOTIFY_OAUTH_H

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_mail.h>

/* Where the access token of a send comes from. */
typedef enum ORV_OAuthTokenFrom {
  ORV_OAUTH_TOKEN_TEXT = 0,     /* value is the access token */
  ORV_OAUTH_TOKEN_FILE = 1,     /* value is a file whose first line is the token; "-" standard input */
  ORV_OAUTH_TOKEN_ENV = 2,      /* the environment variable ORVNOTIFY_OAUTH_TOKEN */
  ORV_OAUTH_TOKEN_COMMAND = 3,  /* value is a command (run by /bin/sh -c); the first line it prints */
  ORV_OAUTH_TOKEN_GRANT = 4     /* granted by tokenUrl: refresh_token with a refresh-token file, else
                                 * client_credentials (RFC 6749); cached under
                                 * $XDG_CACHE_HOME/orvnotify/oauth/ until 60 s before expiry */
} ORV_OAuthTokenFrom;

typedef struct ORV_OAuthToken {
  ORV_OAuthTokenFrom from;
  const char* value; /* TEXT, FILE, COMMAND */
  /* GRANT: */
  const char* tokenUrl;
  const char* clientId;
  const char* clientSecretFile; /* first line: the secret (client_secret_basic); null = public client */
  const char* refreshTokenFile; /* first line: the refresh token, replaced when the endpoint rotates it */
  const char* scope;            /* null = none */
  /* The proxy before the token endpoint (PROXY_TYPE of orvnotify_proxy.h; 0 = none). */
  int proxyType;
  const char* proxyHost;
  unsigned short proxyPort;
  const char* proxyUser;
  const char* proxyPassword;
} ORV_OAuthToken;

/* Called once by OAuthDeviceLogin with what the user opens and types (verificationUriComplete
 * may be ""). */
typedef void (*ORV_OAuthPrompt)(void* context, const char* verificationUri, const char* userCode,
                                const char* verificationUriComplete);

ORVNOTIFY_EXTERN_C_BEGIN

/* SendEMailSecure with an OAuth2 login: method AUTH_XOAUTH2, AUTH_OAUTHBEARER or
 * AUTH_OAUTH_AUTO (OAUTHBEARER when offered, else XOAUTH2). A granted token that came
 * from the cache and is refused is replaced by a new grant once, and the login repeated.
 * A token endpoint that refuses gives ORV_MAIL_TOKEN_REFUSED, one that cannot be reached
 * ORV_MAIL_TOKEN_UNREACHABLE, a token file, variable or command without a token
 * ORV_MAIL_TOKEN_UNAVAILABLE; nothing is sent then, and errorBuffer gets "; server said: "
 * and the reason (the endpoint's error and error_description). */
ORVNOTIFY_API int SendEMailOAuth(const char* server, unsigned short port, ORV_MailSecurity security,
                                 const char* user, const ORV_OAuthToken* token, ORV_AuthMethod method,
                                 ORV_MailStruct mail, int* conversionError, char* errorBuffer,
                                 unsigned errorBufferSize);

/* The device authorization grant (RFC 8628): asks deviceUrl for a user code, calls prompt,
 * polls tokenUrl at the endpoint's interval (slower after slow_down) until the user has
 * signed in, and stores the refresh token in refreshTokenFile (mode 0600). 0, or
 * ORV_MAIL_TOKEN_REFUSED (access_denied, expired_token, ...), ORV_MAIL_TOKEN_UNREACHABLE,
 * ORV_MAIL_FILE_FAILED, with the reason in errorBuffer. clientSecretFile, scope and the
 * proxy fields of token are optional; only its proxy fields and clientSecretFile are read. */
ORVNOTIFY_API int OAuthDeviceLogin(const char* deviceUrl, const char* tokenUrl, const char* clientId,
                                   const char* scope, const char* refreshTokenFile,
                                   const ORV_OAuthToken* proxyAndSecret, ORV_OAuthPrompt prompt,
                                   void* context, int timeoutMs, char* errorBuffer,
                                   unsigned errorBufferSize);

/* The endpoints and scopes of a provider ("microsoft", "google"): mailScope for a user's
 * token (refresh_token and device grants), appScope for an application's
 * (client_credentials). 0, or ORV_MAIL_BAD_ARGUMENT for another name. The texts are the
 * library's constants; any pointer may be null. */
ORVNOTIFY_API int ORVOAuthProvider(const char* name, const char** tokenUrl, const char** deviceUrl,
                                   const char** mailScope, const char** appScope);

ORVNOTIFY_EXTERN_C_END

#endif

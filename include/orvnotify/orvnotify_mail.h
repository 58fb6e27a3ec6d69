/* ORVNotify C interface: E-mail over SMTP. Includable from C. */
#ifndef ORVNOTIFY_MAIL_H
#define ORVNOTIFY_MAIL_H

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_codes.h>

/* X(name, value, meaning): see orvnotify_codes.h. A failed connection is
 * ORVNOTIFY_FAMILY_MAIL plus the socket code (ORV_SOCK_*). */
#define ORVNOTIFY_MAIL_CODES(X)                                                                  \
  X(ORV_MAIL_NO_MEMORY, -4000001, "out of memory")                                              \
  X(ORV_MAIL_NO_SENDER_OBJECT, -4000002, "the SMTP sender or the channel implementation is missing") \
  X(ORV_MAIL_SOCKET_FAILED, -4000007, "the socket could not be created")                        \
  X(ORV_MAIL_BAD_FROM, -4000021, "the sender is missing, too long or cannot be parsed")         \
  X(ORV_MAIL_BAD_TO, -4000022, "a recipient is missing or too long, or was refused")            \
  X(ORV_MAIL_BAD_ARGUMENT, -4000023, "an argument is missing or invalid")                       \
  X(ORV_MAIL_BAD_SERVER, -4000024, "the SMTP server is missing or too long")                    \
  X(ORV_MAIL_BAD_GREETING, -4000026, "the SMTP server's greeting is not 220")                   \
  X(ORV_MAIL_IO_FAILED, -4000028, "sending to or receiving from the SMTP server failed")        \
  X(ORV_MAIL_UNEXPECTED_REPLY, -4000029, "the SMTP server answered with an unexpected reply code") \
  X(ORV_MAIL_TIMEOUT, -4000031, "the SMTP server did not answer in time")                       \
  X(ORV_MAIL_REFUSED, -4000032, "the SMTP server refused the login, the sender or a recipient") \
  X(ORV_MAIL_AUTH_UNSUPPORTED, -4000034, "the SMTP server does not offer the authentication method") \
  X(ORV_MAIL_FILE_FAILED, -4000041, "an attachment file cannot be opened or read")              \
  X(ORV_MAIL_CALLBACK_FAILED, -4000042, "the message data callback reported an error")      \
  X(ORV_MAIL_NO_STARTTLS, -4000050, "STARTTLS is required, but the SMTP server does not offer it or refused it") \
  X(ORV_MAIL_TLS_FAILED, -4000051, "the TLS handshake with the SMTP server failed or its certificate was refused") \
  X(ORV_MAIL_TOKEN_REFUSED, -4000060, "the OAuth2 token endpoint refused to grant an access token")  \
  X(ORV_MAIL_TOKEN_UNREACHABLE, -4000061, "the OAuth2 token endpoint cannot be reached")            \
  X(ORV_MAIL_TOKEN_UNAVAILABLE, -4000062, "no OAuth2 access token: its file, variable or command gave none") \
  X(ORV_MAIL_DEFERRED, -4000064, "the SMTP server refused for now (a 4yz reply): try again later")  \
  X(ORV_MAIL_ADDRESS_TOO_LONG, -4000065, "an address is over the RFC 5321 limits (local part 64, domain 255, path 256 octets)") \
  X(ORV_MAIL_AUTH_NEEDS_TLS, -4000066, "the SMTP server offers authentication only after STARTTLS") \
  X(ORV_MAIL_BAD_TEXT, -4000067, "a text is not valid in its charset")

enum { ORVNOTIFY_MAIL_CODES(ORVNOTIFY_ENUM_CODE) ORV_MAIL_CODES_END_ = 0 };

typedef enum ORV_AuthMethod {
  AUTH_NONE = 0,
  AUTH_LOGIN = 1,
  AUTH_PLAIN = 2,
  AUTH_CRAM_MD5 = 3,
  AUTH_XOAUTH2 = 4,     /* SASL XOAUTH2 with an OAuth2 access token (orvnotify_oauth.h) */
  AUTH_OAUTHBEARER = 5, /* SASL OAUTHBEARER, RFC 7628 */
  AUTH_OAUTH_AUTO = 6   /* OAUTHBEARER when the server offers it, else XOAUTH2 */
} ORV_AuthMethod;

/* How the SMTP session is protected. ORV_MAIL_STARTTLS upgrades the connection after the
 * first EHLO (RFC 3207) and fails with ORV_MAIL_NO_STARTTLS before any login or envelope
 * when the server cannot; ORV_MAIL_TLS starts TLS before the greeting (RFC 8314 3.3, port
 * 465). The server's certificate is always checked against the trusted store and the
 * server name. */
typedef enum ORV_MailSecurity {
  ORV_MAIL_PLAIN = 0,
  ORV_MAIL_STARTTLS = 1,
  ORV_MAIL_TLS = 2
} ORV_MailSecurity;

/* One message for SendEMailEx2. Each text has its length in bytes (0 = up to its
 * terminator; negative is an error) and the charset it is written in; every text is
 * converted to mailCharset before it is sent. */
typedef struct ORV_MailStruct {
  const char* from; /* address, optionally after a display name in double quotes */
  int fromLen;
  const char* fromCharset;
  const char* to; /* recipients separated by "," or ";" */
  int toLen;
  const char* toCharset;
  const char* subject; /* null = "" */
  int subjectLen;
  const char* subjectCharset;
  const char* message; /* null = "" */
  int messageLen;
  const char* messageCharset;
  const char* attachments; /* file paths separated by "|", or null */
  int attachmentsLen;
  const char* attachmentsCharset;
  const char* mailCharset;
} ORV_MailStruct;

ORVNOTIFY_EXTERN_C_BEGIN

/* Sets the e-mail time-out (milliseconds) of later calls; returns the previous one.
 * It bounds each whole call: see CSMTPMail::SetTimeout. */
ORVNOTIFY_API int SetEMailTimeout(int ms);

/* Each sends one message in one SMTP session and returns 0 or an e-mail result code.
 * On failure, the refused recipients (or "") are copied into errorBuffer when it is
 * given and errorBufferSize is above 1, followed by "; server said: " and the server's
 * reply line when a refusal decided the send; on success the buffer is left untouched.
 * ORV_MAIL_BAD_TO with refused recipients listed means the others got the message;
 * when every recipient is refused the result is ORV_MAIL_REFUSED. */
ORVNOTIFY_API int SendEMail(const char* server, unsigned short port, const char* subject,
                            const char* from, const char* to, const char* message,
                            const char* attachments, const char* charset, char* errorBuffer,
                            unsigned errorBufferSize);
ORVNOTIFY_API int SendEMailEx(const char* server, unsigned short port, const char* user,
                              const char* password, ORV_AuthMethod method, const char* subject,
                              const char* from, const char* to, const char* message,
                              const char* attachments, const char* charset, char* errorBuffer,
                              unsigned errorBufferSize);
ORVNOTIFY_API int SendEMailEx2(const char* server, unsigned short port, const char* user,
                               const char* password, ORV_AuthMethod method, ORV_MailStruct mail,
                               int* conversionError, char* errorBuffer, unsigned errorBufferSize);

/* SendEMailEx2 with the session protected as security says (the exports above send in the
 * clear). */
ORVNOTIFY_API int SendEMailSecure(const char* server, unsigned short port, ORV_MailSecurity security,
                                  const char* user, const char* password, ORV_AuthMethod method,
                                  ORV_MailStruct mail, int* conversionError, char* errorBuffer,
                                  unsigned errorBufferSize);

ORVNOTIFY_EXTERN_C_END

#endif

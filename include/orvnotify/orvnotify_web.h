/* ORVNotify C interface: Web notifications over HTTP. Includable from C. */
#ifndef ORVNOTIFY_WEB_H
#define ORVNOTIFY_WEB_H

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_codes.h>
#include <orvnotify/orvnotify_proxy.h>

/* A server status outside 200 to 206 is returned as ORVNOTIFY_WEB_STATUS_BASE - status
 * (for example -8200404). */
#define ORVNOTIFY_WEB_STATUS_BASE (-8200000)

/* X(name, value, meaning): see orvnotify_codes.h. */
#define ORVNOTIFY_WEB_CODES(X)                                                                 \
  X(ORV_WEB_BODY_CUT, 8000002, "the server answered 2xx, but the body was cut to the buffer or no buffer was given") \
  X(ORV_WEB_LEFT_OUT, 8000003, "not sent: the destination's min_severity is above the notification's severity") \
  X(ORV_WEB_NO_SENDER, -8000002, "no web sender is available")                                \
  X(ORV_WEB_CREATE_FAILED, -8000007, "the socket could not be created or opened")             \
  X(ORV_WEB_BAD_REQUEST, -8000023, "the path, the extra header lines or the POST data were refused") \
  X(ORV_WEB_BAD_HOST, -8000024, "the host is missing or too long, or the credentials were refused") \
  X(ORV_WEB_BAD_PROXY, -8000025, "the proxy settings were refused")                           \
  X(ORV_WEB_NO_EXCHANGE, -8000026, "the request could not be written or no response was read") \
  X(ORV_WEB_PROXY_FAILED, -8000027, "the proxy could not be reached or failed")               \
  X(ORV_WEB_NO_STATUS, -8000028, "no usable response: no status, or sending or receiving failed") \
  X(ORV_WEB_SERVER_AUTH, -8000032, "the web server did not accept the credentials")          \
  X(ORV_WEB_PROXY_AUTH, -8000033, "the HTTP proxy did not accept the credentials")         \
  X(ORV_WEB_TLS_FAILED, -8000051, "the TLS handshake with the web server failed or its certificate was refused") \
  X(ORV_WEB_BAD_STATUS_LINE, -8000060, "the server's answer does not begin with an HTTP status line") \
  X(ORV_WEB_BAD_CHUNK, -8000061, "the server's chunked body has a malformed chunk size or chunk end") \
  X(ORV_WEB_BAD_CONTENT_LENGTH, -8000062, "the server's Content-Length is malformed, conflicting or too large") \
  X(ORV_WEB_HEADER_TOO_LONG, -8000063, "the server's answer has a header line over 8192 bytes or too many lines") \
  X(ORV_WEB_BAD_HEADER, -8000064, "the server's answer has a header line that is not NAME: VALUE") \
  X(ORV_WEB_RATE_LIMITED, -8000070, "the service limits the rate and asked for a wait longer than the time left (retry_after_s)") \
  X(ORV_WEB_SERVICE_ERROR, -8000071, "the service answered without taking the notification (its own error text says why)") \
  X(ORV_WEB_BAD_DESTINATION, -8000072, "the destination URL or one of its options is malformed, missing or unknown") \
  X(ORV_WEB_NO_SECRET, -8000073, "a secret (inline, *_file or *_env) is missing, cannot be read or has the wrong form") \
  X(ORV_WEB_TEMPLATE_FAILED, -8000074, "the body template cannot be read or names an unknown field") \
  X(ORV_WEB_TOKEN_REFUSED, -8000075, "the OAuth2 token endpoint did not grant an access token (its error says why)")

enum { ORVNOTIFY_WEB_CODES(ORVNOTIFY_ENUM_CODE) ORV_WEB_CODES_END_ = 0 };
/* A method other than GET or POST: the family's "not supported" code, explained with the
 * SMS codes that share it. */
enum { ORV_WEB_BAD_METHOD = -8009999 };


typedef enum WEB_METHOD { WEB_METHOD_GET = 0, WEB_METHOD_POST = 1 } WEB_METHOD;

/* Flags of WebNotify: ORV_WEB_TLS sends the request over TLS (https) to host:port, the
 * server's certificate checked against the trusted store and the host name. */
enum { ORV_WEB_TLS = 1 };

ORVNOTIFY_EXTERN_C_BEGIN

/* One GET or POST to host:port/path, directly or through a proxy, with optional server
 * credentials (Basic, Digest or NTLM). The body is copied to response (with a 0 after
 * it) when given; *responseLength is its size in and the body length out. extraHeaders
 * are "Name: value" lines separated by CR LF. timeout is in seconds (0 or less: 30), the
 * deadline of the whole call (redirects and authentication rounds included).
 * flags: 0, or ORV_WEB_TLS; any other bit is refused (ORV_WEB_BAD_REQUEST). An IPv6 host
 * is given bare or in brackets ("::1", "[::1]").
 * Returns 0 for a 2xx answer, 8000002 when the body did not fit, or a failure code. */
ORVNOTIFY_API int WebNotify(const char* host, unsigned short port, int flags, int method, const char* path,
                            int proxyType, const char* proxyHost, unsigned short proxyPort, const char* proxyUser,
                            const char* proxyPassword, const char* user, const char* password, char* response,
                            int* responseLength, const char* extraHeaders, const char* postData,
                            unsigned int postLength, int timeout);

/* WebNotify with the target as one URL: "http://" or "https://", a host name, an IPv4
 * address or an [IPv6] literal, an optional ":port", then the path and query. Any other
 * scheme or an unreadable URL is refused (ORV_WEB_BAD_REQUEST). */
ORVNOTIFY_API int WebNotifyURL(const char* url, int method, int proxyType, const char* proxyHost,
                               unsigned short proxyPort, const char* proxyUser, const char* proxyPassword,
                               const char* user, const char* password, char* response, int* responseLength,
                               const char* extraHeaders, const char* postData, unsigned int postLength, int timeout);

ORVNOTIFY_EXTERN_C_END

#endif

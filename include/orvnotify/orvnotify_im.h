/* ORVNotify C interface: Instant messages to MSN Messenger, ICQ and AIM users.
 * Includable from C. */
#ifndef ORVNOTIFY_IM_H
#define ORVNOTIFY_IM_H

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_codes.h>
#include <orvnotify/orvnotify_proxy.h>

/* X(name, value, meaning): see orvnotify_codes.h. A connection failure is
 * ORVNOTIFY_FAMILY_IM plus the socket's code (for example -7000008, -7000006).
 */
#define ORVNOTIFY_IM_CODES(X)                                                                   \
  X(ORV_IM_MESSAGE_CUT, 7000001, "the message was cut to 400 bytes and sent")                  \
  X(ORV_IM_NO_SENDER, -7000002, "no instant-message sender is available for this network")     \
  X(ORV_IM_CREATE_FAILED, -7000007, "the socket for the IM connection could not be created")    \
  X(ORV_IM_PASSPORT_FAILED, -7000011, "the Passport login request over HTTPS failed")          \
  X(ORV_IM_BAD_ACCOUNT, -7000021, "the account or password is missing, too long or holds control characters") \
  X(ORV_IM_BAD_DESTINATION, -7000022, "the destination list is missing, too long or holds control characters") \
  X(ORV_IM_NO_SERVER, -7000026, "the IM server did not greet, or no server could be reached") \
  X(ORV_IM_IO_FAILED, -7000028, "sending or receiving failed, or the server answered with an error") \
  X(ORV_IM_UNEXPECTED, -7000029, "the IM server answered with an unexpected message")          \
  X(ORV_IM_NOT_REACHED, -7000030, "the destination is not on the contact list or did not answer") \
  X(ORV_IM_TIMEOUT, -7000031, "the time for the call ran out")                                 \
  X(ORV_IM_REFUSED, -7000032, "the IM server refused the login")                               \
  X(ORV_IM_BLOCKED, -7000051, "the account is held back for 30 minutes after connecting too often") \
  X(ORV_IM_NOT_SUPPORTED, -7009999, "this IM network type is not supported")                  \
  X(ORV_IM_TLS_FAILED, -7000052, "the TLS handshake with the Passport server failed or its certificate was refused")

enum { ORVNOTIFY_IM_CODES(ORVNOTIFY_ENUM_CODE) ORV_IM_CODES_END_ = 0 };

/* The network of an instant message. */
typedef enum IM_TYPE { IM_MSN = 0, IM_ICQ = 1, IM_AIM = 2 } IM_TYPE;

/* Character set of ICQ and AIM message text; the caller's text is UTF-8. */
typedef enum MUL_TYPE {
  MUL_US_ASCII = 0, /* sent as given */
  MUL_GBK = 1,
  MUL_BIG5 = 2,
  MUL_SHIFT_JIS = 3,
  MUL_KOREAN = 4
} MUL_TYPE;


ORVNOTIFY_EXTERN_C_BEGIN

/* type is an IM_TYPE, proxyType a PROXY_TYPE and charset a MUL_TYPE, passed as int so
 * that any value is judged as a number (another type gives -7009999, another proxy kind
 * connects directly, another charset sends the text as given).
 *
 * Sends text (UTF-8, NUL-terminated) from account to each name of destinations
 * (";"-separated, at most 64 bytes) on the network's default server, logging in and
 * out for the call. Account 1 to 64 bytes, password at most 64 bytes (no CR or LF).
 * timeout is in seconds (0 or less: 30). Returns 0 when every destination received
 * the message, else the code of the failure. */
ORVNOTIFY_API int SendInstantMessage(int type, const char* account, const char* password,
                                     const char* destinations, const char* text, int proxyType,
                                     const char* proxyHost, unsigned short proxyPort, const char* proxyUser,
                                     const char* proxyPassword, int charset, int unused, int timeout);
/* The same with the login server named: a null host or a port of 0 selects the
 * network's default. */
ORVNOTIFY_API int SendInstantMessageEx(int type, const char* account, const char* password,
                                       const char* destinations, const char* text, int proxyType,
                                       const char* proxyHost, unsigned short proxyPort, const char* proxyUser,
                                       const char* proxyPassword, int charset, int unused, int timeout,
                                       const char* server, unsigned short port);
/* SendInstantMessage on MSN; the proxy is used only when useProxy is not 0. */
ORVNOTIFY_API int SendMSNInstantMessage(const char* account, const char* password, const char* destinations,
                                        const char* text, int unused1, int useProxy, int proxyType,
                                        const char* proxyHost, unsigned short proxyPort, const char* proxyUser,
                                        const char* proxyPassword, int unused2, int unused3, int timeout);

ORVNOTIFY_EXTERN_C_END

#endif

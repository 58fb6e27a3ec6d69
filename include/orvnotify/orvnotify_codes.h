/* Result codes. 0 is success; a failure is -(F * 1000000 + reason) with the channel
 * family F: 1 printer, 2 outbox, 3 pager, 4 e-mail, 5 SNMP, 6 event log, 7 instant
 * messages, 8 web and SMS, 9 messenger service, 10 destinations (orvnotify_send.h). A socket failure is the family base plus the
 * socket's public code (ORV_SOCK_*), e.g. -4000000 + ORV_SOCK_TIMEOUT = -4000031.
 *
 * Each family header lists its codes once, as ORVNOTIFY_<FAMILY>_CODES(X) with
 * X(name, value, meaning); the enum and ORVNotifyResultText() are both made from
 * that list. Values are never renumbered; new codes are added last. */
#ifndef ORVNOTIFY_CODES_H
#define ORVNOTIFY_CODES_H

#define ORVNOTIFY_ENUM_CODE(name, value, text) name = (value),

#define ORVNOTIFY_FAMILY_PRINTER (-1000000)
#define ORVNOTIFY_FAMILY_OUTBOX (-2000000)
#define ORVNOTIFY_FAMILY_PAGER (-3000000)
#define ORVNOTIFY_FAMILY_MAIL (-4000000)
#define ORVNOTIFY_FAMILY_SNMP (-5000000)
#define ORVNOTIFY_FAMILY_EVENT (-6000000)
#define ORVNOTIFY_FAMILY_IM (-7000000)
#define ORVNOTIFY_FAMILY_WEB (-8000000)
#define ORVNOTIFY_FAMILY_WMS (-9000000)

/* Public socket codes, added to a family base. */
#define ORVNOTIFY_SOCKET_CODES(X)                                              \
  X(ORV_SOCK_OK, 0, "no error")                                                \
  X(ORV_SOCK_UNRESOLVED, -6, "the host name could not be resolved")            \
  X(ORV_SOCK_CREATE_FAILED, -7, "the socket could not be created")             \
  X(ORV_SOCK_CONNECT_FAILED, -8, "the connection could not be made")           \
  X(ORV_SOCK_PROXY_FAILED, -27, "the connection was refused (or the proxy failed)") \
  X(ORV_SOCK_IO_FAILED, -28, "sending or receiving failed")                    \
  X(ORV_SOCK_TIMEOUT, -31, "the peer did not answer in time")                  \
  X(ORV_SOCK_PROXY_AUTH, -33, "the proxy refused the user name or password")   \
  X(ORV_SOCK_UNKNOWN, -9998, "unknown socket error")

enum { ORVNOTIFY_SOCKET_CODES(ORVNOTIFY_ENUM_CODE) };

#define ORVNOTIFY_FRAME_CODES(X) X(ORV_OK, 0, "success")

enum { ORVNOTIFY_FRAME_CODES(ORVNOTIFY_ENUM_CODE) };

#endif

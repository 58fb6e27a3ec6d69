/* ORVNotify C interface: how a connection reaches its server, shared by the web and
 * instant-message channels. Includable from C. */
#ifndef ORVNOTIFY_PROXY_H
#define ORVNOTIFY_PROXY_H

typedef enum PROXY_TYPE {
  PROXY_NONE = 0,
  PROXY_SOCKS4 = 1,
  PROXY_SOCKS5 = 2, /* with user name and password */
  PROXY_HTTP = 3    /* HTTP proxy, credentials for 407 challenges (web only) */
} PROXY_TYPE;

#endif

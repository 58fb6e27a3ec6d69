// OrvSocket's internal error codes (m_lastError), each once with its fixed description,
// in the order of the description table: X(name, value, description). The enum in
// OrvSocket and OrvSocket::ErrorText are both made from this list. For the two TLS codes
// OrvSecureHandler::ErrorText tells the cause in more detail.
#pragma once

#include "orvnotify/orvnotify_codes.h"  // ORVNOTIFY_ENUM_CODE makes the enum

// Keeps the socket error codes as rows of a macro, so that whoever passes a macro as X has it
// applied to each row in turn. ERR_NONE must stay 0, because callers compare with it or with 0 to
// detect success. The rows from ERR_PROXY_RULESET (-55) to ERR_PROXY_ADDRESS_TYPE (-61) must stay
// consecutive and in this order: socks::ReplyError computes them from SOCKS 5 reply codes 2 to 8,
// so reply code 5 becomes -55 - 3 = -58, ERR_PROXY_REFUSED. A row added at the end needs a
// backslash on the row before it, or the list stops there.
#define ORV_SOCKET_ERRORS(X)                                                                        \
  X(ERR_NONE, 0, "No error")                                                                        \
  X(ERR_UNKNOWN, -1, "Unknown Error")                                                               \
  X(ERR_FATAL, -2, "Fatal error")                                                                   \
  X(ERR_CANT_BIND_ADDR, -3, "Can't bind to the given address/port/protocal")                        \
  X(ERR_LISTEN, -4, "can't Listen")                                                                 \
  X(ERR_RESOLVE, -5, "can't resolve server ip ,may be dns error or the server is not exist at all") \
  X(ERR_STARTUP, -6, "Must call WSAStartup() first (win32-only) ")                                  \
  X(ERR_CONNECT, -7, "Can't connect to server")                                                     \
  X(ERR_CREATE, -8, "Create socket failed")                                                         \
  X(ERR_BIND, -9, "Bind failed")                                                                    \
  X(ERR_SEND, -10, "Send failed")                                                                   \
  X(ERR_RECV, -11, "Recv failed")                                                                   \
  X(ERR_ACCEPT, -12, "Accept failed")                                                               \
  X(ERR_TIMEOUT, -13, "Timeout")                                                                    \
  X(ERR_RESET, -14, "Connection reset by peer")                                                     \
  X(ERR_INVALID_PACKAGE, -15, "Invalid package")                                                    \
  X(ERR_INVALID_DATA, -16, "Invalid data")                                                          \
  X(ERR_TLS_HANDSHAKE, -18, "TLS handshake failed")                                                 \
  X(ERR_TLS_PEER, -19, "Peer certificate rejected")                                                 \
  X(ERR_PROXY_GENERAL, -51, "General SockS Proxy failure")                                          \
  X(ERR_PROXY_NOT_CONNECTED, -52, "Connection to host through proxy was not built")                 \
  X(ERR_PROXY_CANT_CONNECT, -53, "can't connect to host through proxy")                             \
  X(ERR_PROXY_ACCESS_DENIED, -54, "Access denied (Username/Password error?)")                       \
  X(ERR_PROXY_RULESET, -55, "connection not allowed by ruleset")                                    \
  X(ERR_PROXY_NET_UNREACHABLE, -56, "Network unreachable")                                          \
  X(ERR_PROXY_HOST_UNREACHABLE, -57, "Host unreachable")                                            \
  X(ERR_PROXY_REFUSED, -58, "Connection refused")                                                   \
  X(ERR_PROXY_TTL, -59, "TTL expired")                                                              \
  X(ERR_PROXY_COMMAND, -60, "Command not supported")                                                \
  X(ERR_PROXY_ADDRESS_TYPE, -61, "Address type not supported")                                      \
  X(ERR_PROXY_NO_METHOD, -62, "No acceptable authentication methods")                               \
  X(ERR_PROXY_AUTH, -63, "authentication failed")

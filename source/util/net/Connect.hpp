// Connect: the one way the library opens a TCP stream to a server. The socket object
// is the one the proxy asks for (a SOCKS 4 or 5 socket makes its handshake inside
// connect); the endpoint (the proxy when there is one, else the server) is resolved
// before the handle is made, so that the handle gets its address family (a name may
// resolve to IPv6 first, RFC 8305 races the rest); every wait ends by timeoutMs and all
// of them by the socket's deadline; TLS starts when tls is given, verified in the
// handshake. An HTTP proxy is connected to itself: its caller speaks to it (absolute-form
// requests, or a CONNECT tunnel, RFC 9110 9.3.6, after which the caller starts TLS).
#pragma once

#include "source/util/net/Deadline.hpp"
#include "source/util/net/Endpoint.hpp"
#include "source/util/net/ProxySettings.hpp"
#include "source/util/net/SocketRef.hpp"
#include "source/util/net/TlsSettings.hpp"

namespace net {

// A socket object for the proxy setting (plain for none or an HTTP proxy), with timeoutMs
// as its time-out and deadline as its deadline; empty when memory runs out.
SocketRef NewStreamSocket(const ProxySettings& proxy, int timeoutMs, const Deadline& deadline);

// A new connection on socket (made by NewStreamSocket for the same proxy): 0, or
// OrvSocket's internal code for what failed (ERR_RESOLVE, ERR_CREATE, ERR_CONNECT,
// ERR_TIMEOUT, a proxy code, ERR_TLS_HANDSHAKE, ERR_TLS_PEER). tls null: no TLS.
int ConnectOn(OrvSocket* socket, const Endpoint& server, const ProxySettings& proxy, const TlsSettings* tls,
              int timeoutMs = 0);

// NewStreamSocket and ConnectOn: the connected socket in *out, or the code.
int Connect(const Endpoint& server, const ProxySettings& proxy, const TlsSettings* tls, int timeoutMs,
            const Deadline& deadline, SocketRef* out);

}  // namespace net

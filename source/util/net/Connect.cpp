// Opening streams: the socket for the proxy, the endpoint, TLS.
#include "source/util/net/Connect.hpp"

#include "frame/DebugTrace.hpp"
#include "source/util/net/OrvSocket.hpp"

namespace net {

namespace {

int SocketKind(const ProxySettings& proxy) {
  if (proxy.type == ProxySettings::kSocks4) return OrvSocket::KIND_SOCKS4;
  if (proxy.type == ProxySettings::kSocks5) return OrvSocket::KIND_SOCKS5;
  return OrvSocket::KIND_PLAIN;
}

}  // namespace

SocketRef NewStreamSocket(const ProxySettings& proxy, int timeoutMs, const Deadline& deadline) {
  // A SOCKS 4 socket is told apart from a SOCKS 5 one by having no user.
  const bool login = proxy.type == ProxySettings::kSocks5;
  SocketRef socket(OrvSocket::CreateInstance(SocketKind(proxy), proxy.host.c_str(), proxy.port,
                                             login ? proxy.user.c_str() : nullptr,
                                             login ? proxy.password.c_str() : nullptr));
  if (socket) {
    socket->setTimeOut(timeoutMs);
    socket->setDeadline(deadline);
  }
  return socket;
}

int ConnectOn(OrvSocket* socket, const Endpoint& server, const ProxySettings& proxy, const TlsSettings* tls,
              int timeoutMs) {
  const bool viaProxy = proxy.IsSocks() || proxy.IsHttp();
  const std::string& endpointHost = viaProxy ? proxy.host : server.host;
  const unsigned short endpointPort = viaProxy ? proxy.port : server.port;
  // ERR_RESOLVE, or ERR_TIMEOUT when the time ran out before the resolver answered.
  if (!socket->PrepareAddressInfo(endpointHost.c_str(), endpointPort)) return socket->internalError();
  if (!socket->create(socket->preparedFamily(), 0, OrvSocket::TYPE_STREAM, nullptr)) return OrvSocket::ERR_CREATE;
  // A SOCKS socket reaches the server through its proxy; a plain one the prepared endpoint.
  const Endpoint& target = proxy.IsHttp() ? Endpoint{proxy.host, proxy.port} : server;
  if (!socket->connect(target.host.c_str(), target.port, timeoutMs)) {
    DebugTrace(ORV_TRACE_ERROR, "net::Connect", "%s:%d not reached, error=%d\n", target.host.c_str(), target.port,
               socket->internalError());
    return socket->internalError() != 0 ? socket->internalError() : OrvSocket::ERR_CONNECT;
  }
  if (tls != nullptr && !proxy.IsHttp() && !socket->startTLS(server.host.c_str(), *tls)) return socket->internalError();
  return 0;
}

int Connect(const Endpoint& server, const ProxySettings& proxy, const TlsSettings* tls, int timeoutMs,
            const Deadline& deadline, SocketRef* out) {
  SocketRef socket = NewStreamSocket(proxy, timeoutMs, deadline);
  if (!socket) return OrvSocket::ERR_CREATE;
  int r = ConnectOn(socket.get(), server, proxy, tls);
  if (r == 0) *out = std::move(socket);
  return r;
}

}  // namespace net

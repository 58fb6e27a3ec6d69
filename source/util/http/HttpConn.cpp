// CHttpConn: connection set-up, the exchange loop with authentication and reconnects,
// and redirect following (RFC 9110 15.4: 301-303 turn the request into a GET, 307 and
// 308 keep it).
#include "source/util/http/HttpConn.hpp"

#include <utility>

#include "frame/DebugTrace.hpp"
#include "orvnotify/orvnotify_proxy.h"
#include "source/util/http/CookieManager.hpp"
#include "source/util/http/HttpAuthBasic.hpp"
#include "source/util/http/HttpAuthDigest.hpp"
#include "source/util/http/HttpAuthNTLM.hpp"
#include "source/util/http/HttpByteSource.hpp"
#include "source/util/http/HttpLimits.hpp"
#include "source/util/http/HttpRequest.hpp"
#include "source/util/http/HttpResponse.hpp"
#include "source/util/net/Connect.hpp"
#include "source/util/net/OrvSocket.hpp"
#include "source/util/text/TextHelpers.hpp"

namespace {
// Runs HTTP exchanges over one connection at a time. sendRequest calls handleRequest for the first
// request and again for each redirect; handleRequest prepares the headers, opens a connection when
// none is up, then writes and reads in a loop until a reply other than 401 or 407 arrives or the
// exchange fails. _connect sets m_socket, m_reader and m_connected together and disconnect clears
// them together, so after a drop the loop sees m_connected false and opens a new connection. Proxy
// and time-out settings take effect at the next connect.
const char kHandleLabel[] = "CHttpConn::handleRequest";

bool SameEndpoint(const CByteString& host, int port, const CURL& url) {
  // The length test is needed because StrNICmp looks only at the first characters: without it
  // "example.com" would match "example.com.net".
  return port == url.getPort() && host.GetLength() == url.getHost().GetLength() &&
         StrNICmp(host, url.getHost(), static_cast<size_t>(host.GetLength())) == 0;
}

// The code for an answer that arrived malformed; 0 when the read failed otherwise.
int MalformedAnswerCode(CHttpResponse::Failure failure) {
  switch (failure) {
    case CHttpResponse::Failure::kBadStatusLine:
      return CHttpConn::CONN_BAD_STATUS_LINE;
    case CHttpResponse::Failure::kBadChunk:
      return CHttpConn::CONN_BAD_CHUNK;
    case CHttpResponse::Failure::kBadContentLength:
      return CHttpConn::CONN_BAD_CONTENT_LENGTH;
    case CHttpResponse::Failure::kHeaderTooLong:
      return CHttpConn::CONN_HEADER_TOO_LONG;
    case CHttpResponse::Failure::kBadHeader:
      return CHttpConn::CONN_BAD_HEADER;
    case CHttpResponse::Failure::kNone:
    case CHttpResponse::Failure::kIoFailed:
      break;
  }
  return 0;
}

// Scheme, host and port: an origin (RFC 6454).
bool SameOrigin(const CByteString& host, int port, bool secure, const CURL& url) {
  return secure == url.isSecure() && SameEndpoint(host, port, url);
}
}  // namespace

CHttpConn::CHttpConn() {
  // The order is the order of preference: authenticate takes the first entry that accepts the
  // reply, so a server offering both Basic and Digest is answered with Digest.
  m_authenticators[0].reset(new OrvNTLMAuthenticator());
  m_authenticators[1].reset(new OrvDigestAuthenticator());
  m_authenticators[2].reset(new OrvBasicAuthenticator());
}

CHttpConn::~CHttpConn() {
  m_reader.reset();  // before the socket it reads from
  m_socket.Reset();
}

void CHttpConn::setDeadline(const Deadline& deadline) {
  m_deadline = deadline;
  // New sockets get the deadline in _connect; one that is already open has to be told here.
  if (m_socket) m_socket->setDeadline(deadline);
}

void CHttpConn::setProxy(const net::ProxySettings& proxy) { m_proxy = proxy; }

void CHttpConn::setHttpProxy(bool viaHttpProxy) {
  if (viaHttpProxy)
    m_proxy.type = net::ProxySettings::kHttp;
  else if (m_proxy.IsHttp())
    m_proxy.type = net::ProxySettings::kNone;
}

void CHttpConn::setProxyKind(int kind) {
  if (kind == OrvSocket::KIND_SOCKS4) m_proxy.type = net::ProxySettings::kSocks4;
  if (kind == OrvSocket::KIND_SOCKS5) m_proxy.type = net::ProxySettings::kSocks5;
}

void CHttpConn::setProxy(const char* host, int port) {
  m_proxy.host = host != nullptr ? host : "";
  m_proxy.port = static_cast<unsigned short>(port);
}

void CHttpConn::setProxyCredentials(const char* user, const char* password) {
  m_proxy.user = user != nullptr ? user : "";
  m_proxy.password.assign(password);
}

void CHttpConn::useProxy(int type, const char* host, int port, const char* user, const char* password) {
  if (type != PROXY_SOCKS4 && type != PROXY_SOCKS5 && type != PROXY_HTTP) return;
  net::ProxySettings proxy;
  proxy.type = type;
  proxy.host = host != nullptr ? host : "";
  proxy.port = static_cast<unsigned short>(port);
  if (type != PROXY_SOCKS4) {  // SOCKS 4 carries no password
    proxy.user = user != nullptr ? user : "";
    proxy.password.assign(password);
  }
  setProxy(proxy);
}

void CHttpConn::setServerCredentials(const char* user, const char* password) {
  m_serverUser = user;
  m_serverPassword.assign(password);
}

int CHttpConn::_connect() {
  const char* label = "CHttpConn::_connect";
  if (m_socket) disconnect();
  const bool viaHttpProxy = m_proxy.IsHttp();
  SocketRef socket = net::NewStreamSocket(m_proxy, m_timeout, m_deadline);
  if (!socket) return CONN_CREATE_FAILED;
  int r = net::ConnectOn(socket.get(), {m_serverHost.GetString(), static_cast<unsigned short>(m_serverPort)},
                         m_proxy, nullptr);
  if (r != 0) {
    DebugTrace(ORV_TRACE_ERROR, label, "Connect (%s) failed, error=%d\n", viaHttpProxy ? "HTTP Proxy" : "Web Server",
               r);
    if (r == OrvSocket::ERR_CREATE) return CONN_CREATE_FAILED;
    return viaHttpProxy ? CONN_PROXY_FAILED : OrvSocket::PublicCode(r);
  }
  m_socket = std::move(socket);
  m_reader.reset(new SocketByteSource(m_socket.get(), true));
  DebugTrace(ORV_TRACE_INFO, label, "Connect (%s) OK\n", viaHttpProxy ? "HTTP Proxy" : "Web Server");
  m_connected = true;
  return CONN_OK;
}

void CHttpConn::disconnect() {
  m_connected = false;
  m_insideTunnel = false;
  m_reader.reset();
  m_socket.Reset();
}

int CHttpConn::authenticate(CHttpRequest& request, const CHttpResponse& response) {
  const char* user;
  const char* password;
  if (response.getStatus() == 401) {
    // Server credentials belong to the scheme, host and port they were given for.
    if (!SameOrigin(m_credentialHost, m_credentialPort, m_credentialSecure, request.url()))
      return OrvAuthenticator::AUTH_CANNOT;
    user = m_serverUser;
    password = m_serverPassword.c_str();
  } else if (response.getStatus() == 407) {
    // Only a proxy may ask for the proxy's credentials (never the server inside a tunnel).
    if (!m_proxy.IsHttp() || m_insideTunnel) return OrvAuthenticator::AUTH_CANNOT;
    user = m_proxy.user.c_str();
    password = m_proxy.password.c_str();
  } else {
    return OrvAuthenticator::AUTH_DONE;
  }
  if (*user == '\0') return OrvAuthenticator::AUTH_CANNOT;
  for (auto& authenticator : m_authenticators)
    if (authenticator->accepts(response)) return authenticator->authenticate(request, response, user, password);
  return OrvAuthenticator::AUTH_CANNOT;
}

void CHttpConn::prepareRequest(CHttpRequest& request) {
  const CURL& url = request.url();
  // A plain proxy connection serves any http server; a direct one or a tunnel one origin.
  const bool perOrigin = !m_proxy.IsHttp() || m_serverSecure || url.isSecure();
  if (m_connected && perOrigin && !SameOrigin(m_serverHost, m_serverPort, m_serverSecure, url)) disconnect();
  if (!m_connected) {
    m_serverHost = url.getHost();
    m_serverPort = url.getPort();
    m_serverSecure = url.isSecure();
  }
  if (m_credentialPort < 0) {
    m_credentialHost = url.getHost();
    m_credentialPort = url.getPort();
    m_credentialSecure = url.isSecure();
  }
  // Inside a tunnel the request is the server's alone: origin form, no proxy fields.
  const bool toProxy = m_proxy.IsHttp() && !m_serverSecure;
  if (!toProxy) request.removeHeader("Proxy-Connection");
  if (m_keepAlive) request.setHeader(toProxy ? "Proxy-Connection" : "Connection", "Keep-Alive");
  request.setViaProxy(toProxy);
  if (m_cookiesEnabled) {
    if (!m_cookies) m_cookies.reset(new CCookieManager());
    CByteString cookie = m_cookies->getCookieHeader(url);
    // A Cookie field left from another URL must not travel on.
    if (cookie.IsEmpty())
      request.removeHeader("Cookie");
    else
      request.setHeader("Cookie", cookie);
  }
}

void CHttpConn::storeCookies(const CHttpResponse& response) {
  if (m_cookiesEnabled && m_cookies) m_cookies->storeCookies(response);
}

bool CHttpConn::consumeRetry() {
  // The budget belongs to the connection object, not to one request. Resends and tunnel retries
  // both draw on it, and with the default of 0 neither takes place.
  if (m_retries < 1) return false;
  --m_retries;
  return true;
}

// A request goes again only when nothing of it can have been processed (RFC 9110 9.2.2,
// RFC 9112 9.3.1): on a kept-alive connection that the server closed before any byte of
// a response, once, within the reconnect budget. A request written to a fresh connection
// is never sent again, nor one the server took and then left unanswered: a POST must
// not arrive twice.
bool CHttpConn::mayResend(bool reused, bool* resent) {
  // consumeRetry stands last so that a refusal for one of the other reasons does not use up a
  // retry.
  if (!reused || *resent || m_deadline.Expired() || !consumeRetry()) return false;
  *resent = true;
  return true;
}

int CHttpConn::handleRequest(CHttpRequest& request, CHttpResponse& response) {
  prepareRequest(request);
  int proxyState = 1;
  int serverState = 1;
  int rounds = 0;
  int result = CONN_OK;
  bool resent = false;
  for (;;) {
    const bool reused = m_connected;
    if (!m_connected) {
      int r = openConnection(request, response);
      if (r != 0) return r;
    }
    const long long before = m_reader->received();
    if (!request.writeToSocket(m_socket.get())) {
      bool timedOut = m_socket->internalError() == OrvSocket::ERR_TIMEOUT;
      const bool refusedInTls = m_socket->internalError() == OrvSocket::ERR_TLS_HANDSHAKE;
      disconnect();
      if (!timedOut && !refusedInTls && mayResend(reused, &resent)) {
        DebugTrace(ORV_TRACE_INFO, kHandleLabel, "Kept-alive connection closed; writing again on a new one\n");
        continue;
      }
      return timedOut ? CONN_TIMEOUT : refusedInTls ? CONN_TLS_FAILED : CONN_NO_EXCHANGE;
    }
    response.setURLObject(request.url());
    bool read = response.readFrom(*m_reader, "CHttpResponse::readFromSocket");
    for (int interim = 0; read && response.getStatus() == 100 && interim < httplimits::kMaxHeaderLines; ++interim)
      read = response.readFrom(*m_reader, "CHttpResponse::readFromSocket");
    if (!read || response.getStatus() == 100) {
      // A peer too slow for the time-out or the deadline is reported as a time-out.
      const int error = m_socket->internalError();
      const bool timedOut = error == OrvSocket::ERR_TIMEOUT;
      const bool closedUnanswered =
          m_reader->received() == before && (error == OrvSocket::ERR_NONE || error == OrvSocket::ERR_RESET);
      disconnect();
      if (closedUnanswered && mayResend(reused, &resent)) {
        DebugTrace(ORV_TRACE_INFO, kHandleLabel, "Kept-alive connection closed unanswered; sending again on a new one\n");
        continue;
      }
      // A TLS alert in place of the answer: the server refused the session (a client
      // certificate it does not take, in TLS 1.3 known only now). An answer that arrived
      // malformed has the code of its fault.
      const int malformed = MalformedAnswerCode(response.failure());
      result = timedOut                                 ? CONN_TIMEOUT
               : error == OrvSocket::ERR_TLS_HANDSHAKE  ? CONN_TLS_FAILED
               : malformed != 0                         ? malformed
               : m_proxy.IsHttp() && !m_insideTunnel    ? CONN_PROXY_FAILED
                                                        : CONN_NO_EXCHANGE;
      break;
    }
    if (!response.isKeepAlive()) disconnect();
    int status = response.getStatus();
    if (status == 407 || status == 401) {
      if (++rounds > httplimits::kMaxAuthRounds) return status == 407 ? CONN_PROXY_AUTH : CONN_SERVER_AUTH;
    }
    if (status == 407) {
      if (proxyState == 0) return CONN_PROXY_AUTH;
      proxyState = authenticate(request, response);
      if (proxyState == OrvAuthenticator::AUTH_CANNOT) return CONN_PROXY_AUTH;
      if (serverState == OrvAuthenticator::AUTH_CANNOT) return CONN_SERVER_AUTH;
      continue;
    }
    if (status == 401) {
      if (serverState == 0) return CONN_SERVER_AUTH;
      serverState = authenticate(request, response);
      proxyState = 1;
      if (serverState == OrvAuthenticator::AUTH_CANNOT) return CONN_SERVER_AUTH;
      continue;
    }
    result = CONN_OK;
    break;
  }
  if (result == CONN_OK) storeCookies(response);
  return result;
}

int CHttpConn::sendRequest(CHttpRequest& request, CHttpResponse& response) {
  int result = handleRequest(request, response);
  // Each pass starts handleRequest afresh with its own authentication rounds, while the deadline
  // and the retry budget carry over. A failed hop ends the loop and its code is returned.
  for (int redirects = 0; result == CONN_OK && m_followRedirects; ++redirects) {
    CByteString location;
    if (!response.getHeader("Location", location)) break;
    int status = response.getStatus();
    bool keepMethod;
    if (status >= 300 && status <= 303)
      keepMethod = false;
    else if (status == 307 || status == 308)  // RFC 9110 15.4.8, 15.4.9
      keepMethod = true;
    else
      break;
    // At the limit result is still CONN_OK, and the caller gets the last redirect reply as the
    // response.
    if (redirects >= httplimits::kMaxRedirects) {
      DebugTrace(ORV_TRACE_ERROR, "CHttpConn::sendRequest", "More than %d redirects in a row\n",
                 httplimits::kMaxRedirects);
      break;
    }
    // A copy, because redirectTo changes the request's URL and the old origin is compared with the
    // new one afterwards.
    CURL before = request.url();
    if (!request.redirectTo(location, keepMethod)) break;
    // Credentials given for one origin do not follow a redirect to another, least of all
    // from https to http.
    if (!SameOrigin(before.getHost(), before.getPort(), before.isSecure(), request.url()))
      request.removeHeader("Authorization");
    result = handleRequest(request, response);
  }
  return result;
}

int CHttpConn::openConnection(CHttpRequest& request, CHttpResponse& response) {
  const char* label = "CHttpConn::openConnection";
  int r = _connect();
  if (r != 0 || !m_serverSecure) return r;
  if (m_proxy.IsHttp()) {
    r = openTunnel(request, response);
    response.setForConnect(false);  // the same response object reads the server's answer next
    if (r != 0) {
      disconnect();
      return r;
    }
    // The proxy's credentials were for the CONNECT only.
    request.removeHeader("Proxy-Authorization");
  }
  if (!m_socket->startTLS(m_serverHost, m_tls)) {
    // A handshake that ran out of time is a time-out, not a TLS failure.
    const bool timedOut = m_socket->internalError() == OrvSocket::ERR_TIMEOUT;
    DebugTrace(ORV_TRACE_ERROR, label, "TLS with %s failed: %s\n", m_serverHost.GetString(),
               m_socket->tlsFailure().c_str());
    disconnect();
    return timedOut ? CONN_TIMEOUT : CONN_TLS_FAILED;
  }
  m_insideTunnel = m_proxy.IsHttp();
  return CONN_OK;
}

int CHttpConn::openTunnel(CHttpRequest& request, CHttpResponse& response) {
  const char* label = "CHttpConn::openTunnel";
  int proxyState = 1;
  int serverState = 1;
  for (int rounds = 0;; ++rounds) {
    if (rounds > httplimits::kMaxAuthRounds) return CONN_PROXY_AUTH;
    if (!m_connected && _connect() != 0) return CONN_PROXY_FAILED;
    const bool viaProxy = request.isViaProxy();
    request.setViaProxy(true);  // renders the CONNECT line
    CByteString connect = request.toConnectText();
    request.setViaProxy(viaProxy);
    if (m_socket->send(connect, connect.GetLength(), true, 0) != connect.GetLength()) return ORV_SOCK_IO_FAILED;
    response.setURLObject(request.url());
    response.setForConnect(true);
    // Unbuffered: after the tunnel opens, every further byte belongs to TLS.
    bool read = response.readFromSocket(m_socket.get());
    for (int interim = 0; read && response.getStatus() == 100 && interim < httplimits::kMaxHeaderLines; ++interim)
      read = response.readFromSocket(m_socket.get());
    if (!read) {
      // A retry only within the call's time: a proxy too slow for it is a time-out.
      const bool timedOut = m_socket->internalError() == OrvSocket::ERR_TIMEOUT;
      disconnect();
      if (timedOut || m_deadline.Expired()) return CONN_TIMEOUT;
      DebugTrace(ORV_TRACE_INFO, label, "Now try to reconnect with retry=%d.\n", m_retries);
      if (consumeRetry()) continue;
      return CONN_PROXY_FAILED;
    }
    int status = response.getStatus();
    if (status == 200) return CONN_OK;
    if (status == 407 || status == 401) {
      int& state = status == 407 ? proxyState : serverState;
      if (state == 0) return status == 407 ? CONN_PROXY_AUTH : CONN_SERVER_AUTH;
      state = authenticate(request, response);
      if (status == 401) proxyState = 1;
      if (state == OrvAuthenticator::AUTH_CANNOT) return status == 407 ? CONN_PROXY_AUTH : CONN_SERVER_AUTH;
      storeCookies(response);
      if (!response.isKeepAlive()) disconnect();
      continue;
    }
    if (status == 404 || status == 405) {
      DebugTrace(ORV_TRACE_INFO, label, ">>>>>>URL has been changed!\n");
      disconnect();
      return ORV_SOCK_CONNECT_FAILED;
    }
    return -ORV_REASON_UNEXPECTED_REPLY;
  }
}

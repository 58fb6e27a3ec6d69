// CHttpConn: HTTP/1.1 exchanges over one TCP connection, directly, through a SOCKS
// proxy socket, or to an HTTP proxy (absolute-form targets, RFC 9112 3.2.2). An https
// target (RFC 9110 4.2.2) runs inside TLS on that connection, through an HTTP proxy
// inside a CONNECT tunnel (RFC 9110 9.3.6); the peer is verified before a byte of the
// request is sent. It connects when needed, answers 401 and 407 challenges, sends a
// request again only when the server cannot have processed it (a kept-alive connection
// closed unanswered, once), keeps the connection while responses allow, keeps cookies
// (Secure ones only over TLS), and follows redirects (sendRequest), http to https over TLS.
// Server credentials go only to the scheme, host and port of the first request; proxy
// credentials only to the proxy. One thread at a time.
#pragma once

#include <memory>

#include "frame/ResultReasons.hpp"
#include "source/util/crypto/SecretString.hpp"
#include "source/util/net/Deadline.hpp"
#include "source/util/net/ProxySettings.hpp"
#include "source/util/net/SocketRef.hpp"
#include "source/util/net/TlsSettings.hpp"
#include "source/util/text/ByteString.hpp"

class OrvAuthenticator;
class CCookieManager;
class CHttpRequest;
class CHttpResponse;
class SocketByteSource;

class CHttpConn {
 public:
  // Socket codes and shared reasons, without a family base.
  enum {
    CONN_OK = ORV_SOCK_OK,
    CONN_CREATE_FAILED = ORV_SOCK_CREATE_FAILED,
    CONN_NO_EXCHANGE = -ORV_REASON_BAD_GREETING,
    CONN_PROXY_FAILED = ORV_SOCK_PROXY_FAILED,
    CONN_SERVER_AUTH = -ORV_REASON_REFUSED,
    CONN_PROXY_AUTH = ORV_SOCK_PROXY_AUTH,
    CONN_TIMEOUT = ORV_SOCK_TIMEOUT,
    CONN_TLS_FAILED = -51,  // the TLS handshake failed or the certificate was refused
    // The answer arrived but is not well-formed HTTP (RFC 9112), one code per fault.
    CONN_BAD_STATUS_LINE = -60,
    CONN_BAD_CHUNK = -61,
    CONN_BAD_CONTENT_LENGTH = -62,
    CONN_HEADER_TOO_LONG = -63,
    CONN_BAD_HEADER = -64,
  };

  CHttpConn();
  CHttpConn(const CHttpConn&) = delete;
  CHttpConn& operator=(const CHttpConn&) = delete;
  virtual ~CHttpConn();

  // The proxy in front: none, SOCKS 4 or 5 (the socket makes the handshake) or an HTTP
  // proxy (absolute-form requests; a CONNECT tunnel for https).
  void setProxy(const net::ProxySettings& proxy);
  // The same in parts: an HTTP proxy or not; OrvSocket::KIND_SOCKS4 or KIND_SOCKS5.
  void setHttpProxy(bool viaHttpProxy);
  void setProxyKind(int kind);
  void setProxy(const char* host, int port);
  void setProxyCredentials(const char* user, const char* password);
  void setServerCredentials(const char* user, const char* password);
  // The proxy of the public PROXY_TYPE (orvnotify_proxy.h): the kind, the address and,
  // for SOCKS 5 and HTTP, the credentials. PROXY_NONE (or an unknown type) connects directly.
  void useProxy(int type, const char* host, int port, const char* user, const char* password);
  // Each wait (connect, one read, one write) within ms.
  void setTimeout(int ms) { m_timeout = ms; }
  // The end of the whole exchange: every connection made from now on, its proxy
  // handshake and every read and write end by it (redirects and authentication rounds
  // included).
  void setDeadline(const Deadline& deadline);
  void setRetries(int n) { m_retries = n; }
  // The trust store and client certificate of https exchanges (the server is always
  // verified).
  void setTls(const net::TlsSettings& tls) { m_tls = tls; }
  void setCookies(bool enabled) { m_cookiesEnabled = enabled; }
  void setKeepAlive(bool keepAlive) { m_keepAlive = keepAlive; }
  void setFollowRedirects(bool follow) { m_followRedirects = follow; }
  bool isConnected() const { return m_connected; }
  bool isHttpProxy() const { return m_proxy.IsHttp(); }
  CCookieManager* cookieManager() const { return m_cookies.get(); }

  // 0 when a response other than 401/407 was read completely, else a code above or the
  // socket's public code after a failed connect.
  virtual int handleRequest(CHttpRequest& request, CHttpResponse& response);
  // handleRequest, then redirects (at most a bounded number in a row).
  int sendRequest(CHttpRequest& request, CHttpResponse& response);

 protected:
  virtual int _connect();
  // _connect, then for an https target the tunnel (through an HTTP proxy) and TLS.
  int openConnection(CHttpRequest& request, CHttpResponse& response);
  // CONNECT to the server named in the request through the HTTP proxy, answering 407;
  // 0 when the tunnel is open, else a code above (without a family base).
  int openTunnel(CHttpRequest& request, CHttpResponse& response);
  virtual void disconnect();
  virtual int authenticate(CHttpRequest& request, const CHttpResponse& response);
  // Steps shared with the TLS connection: target, connection headers, cookies.
  void prepareRequest(CHttpRequest& request);
  void storeCookies(const CHttpResponse& response);
  bool consumeRetry();
  // Whether a request that failed may go once more (on a new connection).
  bool mayResend(bool reused, bool* resent);

  bool m_cookiesEnabled = true;
  bool m_connected = false;
  bool m_followRedirects = true;
  CByteString m_serverHost;
  int m_serverPort = -1;
  bool m_serverSecure = false;  // the server is reached over TLS (https)
  bool m_insideTunnel = false;  // TLS runs through a CONNECT tunnel: the proxy is out of reach
  net::ProxySettings m_proxy;
  CByteString m_serverUser;
  SecretString m_serverPassword;
  bool m_keepAlive = true;
  SocketRef m_socket;
  int m_timeout = 15000;
  Deadline m_deadline;
  net::TlsSettings m_tls;
  int m_retries = 0;
  std::unique_ptr<CCookieManager> m_cookies;
  std::unique_ptr<OrvAuthenticator> m_authenticators[3];  // NTLM, Digest, Basic
  std::unique_ptr<SocketByteSource> m_reader;  // lives with the socket: it reads ahead
  // Where the server credentials may go: the first request's host and port.
  CByteString m_credentialHost;
  int m_credentialPort = -1;
  bool m_credentialSecure = false;
};

// CHttpsConn: tunnel, TLS start with verification, one exchange.
#include "source/util/http/HttpsConn.hpp"

#include "frame/DebugTrace.hpp"
#include "frame/ResultReasons.hpp"
#include "orvnotify/orvnotify_codes.h"
#include "source/util/http/HttpAuthenticator.hpp"
#include "source/util/http/HttpLimits.hpp"
#include "source/util/http/HttpRequest.hpp"
#include "source/util/http/HttpResponse.hpp"
#include "source/util/net/OrvCertStore.hpp"
#include "source/util/net/OrvSecureHandler.hpp"
#include "source/util/net/OrvSocket.hpp"

namespace {
const int kFamily = ORVNOTIFY_FAMILY_IM;
}

CHttpsConn::CHttpsConn() = default;

// Done here because a virtual call from the base destructor would no longer reach this class, and
// because the base part with the socket is still alive at this point.
CHttpsConn::~CHttpsConn() { dropTLS(); }

void CHttpsConn::dropTLS() {
  if (m_tls) {
    m_tls->shutdown();
    m_tls.reset();
  }
}

// The TLS session runs over the socket's handle, so it is shut down before the base class drops
// the connection.
void CHttpsConn::disconnect() {
  dropTLS();
  CHttpConn::disconnect();
}

// Without a proxy any earlier connection is dropped and a new one made; with one, openTunnel does
// the work. Either way a nonzero cause is shifted into the family's range.
int CHttpsConn::establishTunnel(CHttpRequest& request, CHttpResponse& response) {
  if (!m_viaHttpProxy) {
    disconnect();
    int r = _connect();
    return r == 0 ? 0 : r + kFamily;
  }
  int r = openTunnel(request, response);
  return r == 0 ? 0 : kFamily + r;
}

// Needs the connection from establishTunnel and m_serverHost already set, since that name is
// passed on for the peer check. The handler works under the socket's own time-out and deadline.
// False means there is no session to write to.
bool CHttpsConn::startTLS() {
  dropTLS();
  if (!m_socket) return false;
  m_tls.reset(OrvSecureHandler::Start(m_socket->handle(), OrvCertStore::Trusted(), m_socket->getTimeOut(),
                                      m_serverHost, nullptr, m_socket->deadline()));
  return m_tls != nullptr;
}

int CHttpsConn::handleRequest(CHttpRequest& request, CHttpResponse& response) {
  const char* label = "CHttpsConn::handleRequest";
  prepareRequest(request);
  if (m_viaHttpProxy) {
    // The tunnel leads to the server named in the request.
    m_serverHost = request.url().getHost();
    m_serverPort = request.url().getPort();
  }
  int r = establishTunnel(request, response);
  response.setForConnect(false);  // the same response object reads the server's answer next
  if (r != 0) {
    DebugTrace(ORV_TRACE_ERROR, label, "Failed to open the way to the server, code=%d\n", r);
    return HTTPS_FAILED;
  }
  if (!startTLS()) {
    DebugTrace(ORV_TRACE_ERROR, label, "TLS start or peer check failed\n");
    disconnect();
    return HTTPS_FAILED;
  }
  CByteString head = request.toTextForTLS();
  // Only the masked text goes to the trace; the unmasked head is what is sent below.
  DebugTrace(ORV_TRACE_INFO, label, "Writing request \n%s-----Headers End-------------------\n",
             request.maskedText(head).GetString());
  // A count short of the full length is a failure, and each later step runs only while ok holds.
  bool ok = m_tls->writeAll(head, head.GetLength()) == head.GetLength();
  if (ok && request.getMethod() == "POST" && request.bodyLength() > 0)
    ok = m_tls->writeAll(request.body(), request.bodyLength()) == request.bodyLength();
  response.setURLObject(request.url());
  ok = ok && response.readFromSSL(m_tls.get());
  // The connection is closed after success too, so the response must have been read completely by
  // now.
  disconnect();
  return ok ? 0 : HTTPS_FAILED;
}

// OrvSocket and TLS: getSSLHandler hands the connected socket to a handler the caller
// drives; startTLS puts the socket's own traffic inside TLS. Both start and verify through
// OrvSecureHandler::Start (the handshake, then the peer against the store and host name).
#include "frame/DebugTrace.hpp"
#include "source/util/net/OrvCertStore.hpp"
#include "source/util/net/OrvSecureHandler.hpp"
#include "source/util/net/OrvSocket.hpp"

OrvSecureHandler* OrvSocket::getSSLHandler(OrvCertStore* store) {
  int failure = 0;
  m_sslHandler = OrvSecureHandler::Start(m_socket, store, getTimeOut(), m_connectedHost.c_str(), &failure,
                                         m_deadline);
  if (m_sslHandler == nullptr && failure != 0) m_lastError = failure;
  return m_sslHandler;
}

bool OrvSocket::startTLS(const char* host) {
  const char* label = "OrvSocket::startTLS()";
  m_tls.reset();
  int failure = 0;
  const std::string name = host != nullptr ? host : m_connectedHost;
  m_tls.reset(
      OrvSecureHandler::Start(m_socket, OrvCertStore::Trusted(), getTimeOut(), name.c_str(), &failure, m_deadline));
  if (m_tls) {
    DebugTrace(ORV_TRACE_INFO, label, "TLS with %s, %s[%s(%d)]\n\n", name.c_str(),
               m_tls->resumed() ? "resumed" : "full handshake", ORV_POS);
    m_lastError = ERR_NONE;
    return true;
  }
  m_lastError = failure != 0 ? failure : ERR_TLS_HANDSHAKE;
  DebugTrace(ORV_TRACE_ERROR, label, "TLS with %s failed, error=%d[%s(%d)]\n\n", name.c_str(), m_lastError, ORV_POS);
  return false;
}

bool OrvSocket::tlsResumed() const { return m_tls != nullptr && m_tls->resumed(); }

void OrvSocket::setDeadline(const Deadline& deadline) {
  m_deadline = deadline;
  if (m_tls) m_tls->setDeadline(deadline);  // the session's reads and writes share it
}

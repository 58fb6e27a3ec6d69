// OrvSocket and TLS: startTLS puts the socket's own traffic inside a session that
// OrvSecureHandler::Start made and verified in its handshake.
#include "frame/DebugTrace.hpp"
#include "source/util/net/OrvSecureHandler.hpp"
#include "source/util/net/OrvSocket.hpp"

bool OrvSocket::startTLS(const char* host, const net::TlsSettings& tls) {
  m_tls.reset();
  const std::string name = host != nullptr ? host : m_connectedHost;
  TlsFailure failure;
  m_tls = OrvSecureHandler::Start(m_socket, tls, name, getTimeOut(), m_deadline, &failure);
  m_tlsFailure = failure.reason;
  // After a failed handshake the stream is in no state to carry anything, least of all
  // the protected data in the clear: the connection goes.
  if (!m_tls) close();
  m_lastError = m_tls ? ERR_NONE : failure.code;
  return m_tls != nullptr;
}

bool OrvSocket::tlsResumed() const { return m_tls != nullptr && m_tls->resumed(); }

void OrvSocket::setDeadline(const Deadline& deadline) {
  m_deadline = deadline;
  if (m_tls) m_tls->setDeadline(deadline);  // the session's reads and writes share it
}

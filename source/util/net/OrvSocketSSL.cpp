// OrvSocket::getSSLHandler: hands the connected socket to a TLS session, runs the
// handshake and, with a store, checks the peer against it and the host name connected to.
#include "source/util/net/OrvSecureHandler.hpp"
#include "source/util/net/OrvSocket.hpp"

OrvSecureHandler* OrvSocket::getSSLHandler(OrvCertStore* store) {
  int failure = 0;
  m_sslHandler = OrvSecureHandler::Start(m_socket, store, getTimeOut(), m_connectedHost.c_str(), &failure,
                                         m_deadline);
  if (m_sslHandler == nullptr && failure != 0) m_lastError = failure;
  return m_sslHandler;
}

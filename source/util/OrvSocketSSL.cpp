// OrvSocket::getSSLHandler: the TLS hand-over of a connected socket. Without a TLS
// handler in the build there is nothing to hand over.
#include "source/util/OrvSocket.hpp"

OrvSecureHandler* OrvSocket::getSSLHandler(OrvCertStore* store) {
  (void)store;
  return nullptr;
}

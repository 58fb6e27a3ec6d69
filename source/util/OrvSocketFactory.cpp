// The one place that decides which kind of socket CreateInstance makes.
#include <new>

#include "source/util/OrvSocket.hpp"

OrvSocket* OrvSocket::CreateInstance(int kind, const char* proxyHost, unsigned short proxyPort,
                                     const char* user, const char* password) {
  // Proxy kinds (KIND_SOCKS4, KIND_SOCKS5) are plain sockets until the proxy socket exists.
  (void)kind;
  (void)proxyHost;
  (void)proxyPort;
  (void)user;
  (void)password;
  return new (std::nothrow) OrvSocket();
}

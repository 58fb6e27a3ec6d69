// The one place that decides which kind of socket CreateInstance makes.
#include <new>

#include "source/util/net/OrvSocket.hpp"
#include "source/util/net/OrvSocketS.hpp"

// Chooses the socket class from kind and returns a new object, or null when there is no memory for
// it.
OrvSocket* OrvSocket::CreateInstance(int kind, const char* proxyHost, unsigned short proxyPort,
                                     const char* user, const char* password) {
  // The null user is what makes OrvSocketS speak SOCKS 4, so credentials passed in are dropped.
  if (kind == KIND_SOCKS4) return new (std::nothrow) OrvSocketS(proxyHost ? proxyHost : "", proxyPort, nullptr, nullptr);
  // A null user becomes "" here, because null would select SOCKS 4.
  if (kind == KIND_SOCKS5)
    return new (std::nothrow) OrvSocketS(proxyHost ? proxyHost : "", proxyPort, user ? user : "", password ? password : "");
  // Any other kind ignores the proxy arguments.
  return new (std::nothrow) OrvSocket();
}

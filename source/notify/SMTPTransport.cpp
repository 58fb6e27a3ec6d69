// TCP_NODELAY for the SMTP sockets (see SMTPTransport.hpp).
#include "source/notify/SMTPTransport.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "source/util/OrvSocket.hpp"

bool SendWithoutDelay(OrvSocket* socket) {
  int one = 1;
  // The tests run left to right, so setsockopt is reached only with a socket object and a
  // non-negative descriptor.
  return socket != nullptr && socket->handle() >= 0 &&
         ::setsockopt(socket->handle(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) == 0;
}

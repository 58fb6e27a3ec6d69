/*
 * Accepts loopback connections on a port the system picks and gives each one a thread running the
 * caller's serve function, which takes over the descriptor. The accept loop waits in short steps
 * so that it notices m_stop. Destruction waits for every serve call to return, so these must end
 * by themselves.
 */
#include "support/LoopbackAcceptor.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "tools/peers/SockAddr.hpp"

namespace orvtest {

namespace {
// How often the accept loop looks whether it is to stop.
const int kStopCheckMs = 100;
}  // namespace

bool ReadableWithin(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) > 0;
}

LoopbackAcceptor::LoopbackAcceptor(const char* name, Serve serve) : m_serve(std::move(serve)) {
  sockaddr_storage ss;
  const socklen_t len = MakeSockAddr("127.0.0.1", 0, &ss);
  m_listen = ::socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The destructor does not run after a throwing constructor, so a failure closes the socket here.
  if (::bind(m_listen, reinterpret_cast<sockaddr*>(&ss), len) != 0 || ::listen(m_listen, 64) != 0) {
    ::close(m_listen);
    throw std::runtime_error(std::string(name) + ": cannot listen");
  }
  m_port = BoundPort(m_listen);
  m_acceptor = std::thread([this] { Accept(); });
}

LoopbackAcceptor::~LoopbackAcceptor() {
  m_stop = true;
  // The accept thread is joined first: it adds to m_threads, which must not grow while the next
  // loop walks it.
  m_acceptor.join();
  for (std::thread& t : m_threads) t.join();
  ::close(m_listen);
}

void LoopbackAcceptor::Accept() {
  while (!m_stop) {
    if (!ReadableWithin(m_listen, kStopCheckMs)) continue;
    const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const int connection = ++m_connections;
    m_threads.emplace_back([this, fd, connection] { m_serve(fd, connection); });
  }
}

}  // namespace orvtest

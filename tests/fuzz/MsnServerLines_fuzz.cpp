// Fuzz target: what an MSN dispatch server sends, from a real loopback socket, through a
// login: line reading, the replies' checks and every unsolicited line (errors, MSG
// payloads, challenges) the session handles. The server writes the input, ends its side
// and drains what the client sends until the client closes.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "source/notify/im/msn/MsnSession.hpp"
#include "source/util/net/OrvSocket.hpp"
#include "source/util/net/SocketRef.hpp"
#include "tests/fuzz/LoopbackListener.hpp"

namespace {

constexpr size_t kMaxInput = 16384;  // fits the loopback buffers: the write never blocks
constexpr int kBudgetMs = 300;

void Serve(int listener, const uint8_t* data, size_t size) {
  pollfd p{listener, POLLIN, 0};
  if (::poll(&p, 1, 2000) != 1) return;
  int fd = ::accept(listener, nullptr, nullptr);
  if (fd < 0) return;
  size_t sent = 0;
  while (sent < size) {
    ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  char sink[512];
  pollfd q{fd, POLLIN, 0};
  while (::poll(&q, 1, 2000) == 1 && ::recv(fd, sink, sizeof sink, 0) > 0) {
  }
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  uint16_t port = 0;
  int listener = LoopbackListener(&port);
  std::thread server(Serve, listener, data, size);
  {
    const Deadline deadline = Deadline::In(kBudgetMs);
    msn::Session session(deadline);
    SocketRef socket(OrvSocket::CreateInstance(OrvSocket::KIND_PLAIN, nullptr, 0, nullptr, nullptr));
    socket->setTimeOut(kBudgetMs);
    msn::LoginParameters login;
    login.account = "me@example.com";
    login.password = "pw";
    login.dispatch = {"127.0.0.1", port};
    int r = session.login(socket.get(), login);
    if (r == 0) __builtin_trap();  // a login needs the notification server and Passport
    session.logout();
  }  // the client's socket closes here, which ends the server's drain
  server.join();
  return 0;
}

// The retried system calls and the clock of OrvSocket.
#include "source/util/net/SocketCalls.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

#include "source/util/net/LocalHost.hpp"
#include "source/util/net/Resolver.hpp"

namespace socketcalls {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The end time is fixed once on NowMs's clock and each retry polls only for what is left, so
// repeated signals cannot stretch the wait: with 1000 ms and a signal after 300, the second poll
// gets 700. A negative waitMs returns before *revents is written.
int WaitFor(int fd, short events, int waitMs, short* revents, ZeroWait zero) {
  if (waitMs < 0) return 0;
  pollfd p{fd, events, 0};
  bool forever = waitMs == 0 && zero == kZeroIsForever;
  int64_t deadline = NowMs() + waitMs;
  for (;;) {
    int slice = forever ? -1 : static_cast<int>(deadline - NowMs());
    // poll takes a negative time-out as no limit, so a wait that ran out while a signal was
    // handled has to become 0, one last look.
    if (!forever && slice < 0) slice = 0;
    int r = ::poll(&p, 1, slice);
    if (r < 0 && errno == EINTR) continue;
    if (revents != nullptr) *revents = p.revents;
    return r;
  }
}

// A spent budget is -1 and not 0, because WaitFor by default reads 0 as unbounded: 500 ms started
// 500 ms ago gives -1, which WaitFor answers at once as a time-out.
int Remaining(int timeoutMs, int64_t startMs) {
  int64_t left = static_cast<int64_t>(timeoutMs) - (NowMs() - startMs);
  return left <= 0 ? -1 : static_cast<int>(left);
}

ssize_t RecvRetry(int fd, char* buffer, size_t length, int flags) {
  ssize_t n;
  do n = ::recv(fd, buffer, length, flags);
  while (n < 0 && errno == EINTR);
  return n;
}

ssize_t SendRetry(int fd, const char* buffer, size_t length, int flags) {
  ssize_t n;
  do n = ::send(fd, buffer, length, flags | MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  return n;
}

std::string AddressText(const sockaddr* sa) {
  char text[1024] = "";
  if (sa->sa_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, text, sizeof text);
  else if (sa->sa_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, text, sizeof text);
  return text;
}

int Resolve(const char* host, const char* service, const Deadline& deadline, AddrInfoList* out) {
  // Lives at function scope because host may point into it until net::Resolve returns.
  std::string localName;
  if (host == nullptr || *host == '\0') {
    localName = LocalHostName();
    host = localName.c_str();
    service = nullptr;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  return net::Resolve(host, service, hints, deadline, out);
}

}  // namespace socketcalls

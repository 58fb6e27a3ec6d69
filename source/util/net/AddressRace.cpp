// AddressRace: non-blocking connects polled together (RFC 8305 5 and 6).
#include "source/util/net/AddressRace.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace address_race {
namespace {

using Clock = std::chrono::steady_clock;

// One connect still under way. The entry owns its socket until it is closed or handed out as the
// winner; the address is only borrowed from the caller's list.
struct Attempt {
  int fd;
  const addrinfo* address;
};

// A time already past gives 0, never a negative number, which poll would take as waiting without
// limit.
int MsUntil(Clock::time_point t) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

// The socket carries no other flag that F_SETFL sets (O_APPEND, O_ASYNC, O_DIRECT,
// O_NOATIME), so O_NONBLOCK is set or cleared without reading the flags first.
bool SetBlocking(int fd, bool blocking) { return ::fcntl(fd, F_SETFL, blocking ? 0 : O_NONBLOCK) == 0; }

// Starts one attempt: the socket, or -1 with *err set when connect failed at once.
// *done is true when the connection was made at once.
int Start(const addrinfo* address, int reuseFd, bool* done, int* err) {
  *done = false;
  // From here the function owns a reused socket as well: each failure after this closes it, so the
  // caller must not.
  int fd = reuseFd >= 0 ? reuseFd : ::socket(address->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *err = errno;
    return -1;
  }
  if (!SetBlocking(fd, false)) {
    *err = errno;
    ::close(fd);
    return -1;
  }
  int r;
  do r = ::connect(fd, address->ai_addr, address->ai_addrlen);
  while (r != 0 && errno == EINTR);
  if (r == 0) {
    *done = true;
    return fd;
  }
  // The usual result for a non-blocking connect: done stays false and the caller polls until the
  // socket is writable.
  if (errno == EINPROGRESS) return fd;
  *err = errno;
  ::close(fd);
  return -1;
}

// A socket becomes writable when its connect fails as well as when it succeeds; SO_ERROR tells the
// two apart, 0 meaning connected.
int SocketError(int fd) {
  int soError = 0;
  socklen_t len = sizeof soError;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) return errno;
  return soError;
}

}  // namespace

// Splits the list by family, then takes from both in turn: IPv6 a, b, c and IPv4 x give a, x, b,
// c. The result points into list, which must outlive it.
std::vector<const addrinfo*> AttemptOrder(const addrinfo* list) {
  std::vector<const addrinfo*> first, second;
  int firstFamily = 0;
  for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
    if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
    if (firstFamily == 0) firstFamily = a->ai_family;
    (a->ai_family == firstFamily ? first : second).push_back(a);
  }
  std::vector<const addrinfo*> order;
  for (size_t i = 0; (i < first.size() || i < second.size()) && order.size() < static_cast<size_t>(kMaxAttempts);
       ++i) {
    if (i < first.size()) order.push_back(first[i]);
    if (i < second.size() && order.size() < static_cast<size_t>(kMaxAttempts)) order.push_back(second[i]);
  }
  return order;
}

Outcome Connect(const std::vector<const addrinfo*>& order, int firstFd, int waitMs, const Deadline& deadline) {
  Outcome out;
  const int budget = deadline.Cap(waitMs);
  // A budget of 0 means no limit, a negative one that the time is already used up.
  const bool unbounded = budget == 0;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(budget > 0 ? budget : 0);
  if (budget < 0) {
    if (firstFd >= 0) ::close(firstFd);
    out.timedOut = true;
    return out;
  }
  std::vector<Attempt> pending;
  size_t next = 0;
  Clock::time_point nextStart = Clock::now();
  auto closeAll = [&pending] {
    for (const Attempt& a : pending) ::close(a.fd);
    pending.clear();
  };
  for (;;) {
    // Start the next attempt when it is due, or at once when none is waiting.
    while (next < order.size() && (pending.empty() || Clock::now() >= nextStart)) {
      bool done = false;
      int err = 0;
      // The caller's socket fits only the first address, so later attempts make their own.
      int fd = Start(order[next], next == 0 ? firstFd : -1, &done, &err);
      const addrinfo* address = order[next++];
      nextStart = Clock::now() + std::chrono::milliseconds(kAttemptDelayMs);
      if (fd < 0) {
        out.lastErrno = err;
        continue;
      }
      // The winner is not in pending yet, so closeAll closes just the others.
      if (done) {
        closeAll();
        SetBlocking(fd, true);
        out.fd = fd;
        out.address = address;
        return out;
      }
      pending.push_back({fd, address});
    }
    // Nothing is waiting and the loop above has used up the addresses, so all attempts failed;
    // lastErrno holds the latest error.
    if (pending.empty()) return out;
    if (!unbounded && Clock::now() >= end) {
      closeAll();
      out.timedOut = true;
      return out;
    }
    int wait = unbounded ? -1 : MsUntil(end);
    if (next < order.size()) {
      int untilNext = MsUntil(nextStart);
      // Sleeps until the nearer of the two events: with 1000 ms left and the next start due in
      // 250, it waits 250. Without a limit, -1 gives way to the next start.
      wait = wait < 0 || untilNext < wait ? untilNext : wait;
    }
    std::vector<pollfd> fds;
    fds.reserve(pending.size());
    for (const Attempt& a : pending) fds.push_back({a.fd, POLLOUT, 0});
    int r = ::poll(fds.data(), fds.size(), wait);
    if (r < 0 && errno != EINTR) {
      out.lastErrno = errno;
      closeAll();
      return out;
    }
    // Runs backwards so that erasing entry i leaves the lower indices of pending and fds matched.
    // After a time-out or an interrupted poll r is not positive, the loop is skipped and the outer
    // one goes round again.
    for (size_t i = fds.size(); r > 0 && i-- > 0;) {
      if (fds[i].revents == 0) continue;
      const Attempt attempt = pending[i];
      int err = SocketError(attempt.fd);
      if (err == 0) {
        // The winner leaves pending before closeAll, which would otherwise close its socket too.
        pending.erase(pending.begin() + static_cast<long>(i));
        closeAll();
        SetBlocking(attempt.fd, true);
        out.fd = attempt.fd;
        out.address = attempt.address;
        return out;
      }
      // This one failed: the next address need not wait its 250 ms.
      out.lastErrno = err;
      ::close(attempt.fd);
      pending.erase(pending.begin() + static_cast<long>(i));
      // Makes the next attempt due at once, even while others are still waiting.
      nextStart = Clock::now();
    }
  }
}

}  // namespace address_race

// POSIX sockets standing in for Winsock: error-code mapping and the start-up counters.
#include "source/platform/SocketPlatform.hpp"

#include <atomic>
#include <cerrno>

namespace {
std::atomic<long> g_startups{0};
std::atomic<long> g_cleanups{0};
}  // namespace

int WinsockCodeFromErrno(int err) {
  switch (err) {
    case 0:
      return 0;
    case EINTR:
      return kWsaEIntr;
    case EBADF:
      return kWsaEBadF;
    case EACCES:
      return kWsaEAcces;
    case EFAULT:
      return kWsaEFault;
    case EINVAL:
      return kWsaEInval;
    case EMFILE:
      return kWsaEMFile;
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EAGAIN:
    case EINPROGRESS:
      return kWsaEWouldBlock;
    case ENOTSOCK:
      return kWsaENotSock;
    case EMSGSIZE:
      return kWsaEMsgSize;
    case EAFNOSUPPORT:
      return kWsaEAfNoSupport;
    case EADDRINUSE:
      return kWsaEAddrInUse;
    case EADDRNOTAVAIL:
      return kWsaEAddrNotAvail;
    case ENETDOWN:
      return kWsaENetDown;
    case ENETUNREACH:
      return kWsaENetUnreach;
    case ECONNABORTED:
      return kWsaEConnAborted;
    case ECONNRESET:
    case EPIPE:
      return kWsaEConnReset;  // a write after the peer's reset
    case ENOBUFS:
      return kWsaENoBufs;
    case EISCONN:
      return kWsaEIsConn;
    case ENOTCONN:
      return kWsaENotConn;
    case ETIMEDOUT:
      return kWsaETimedOut;
    case ECONNREFUSED:
      return kWsaEConnRefused;
    case EHOSTUNREACH:
      return kWsaEHostUnreach;
    default:
      return err;
  }
}

// Nothing to start on POSIX; the counts let callers check that start-up and clean-up
// pair up as they do with Winsock.
void SocketPlatformStartup() { g_startups.fetch_add(1, std::memory_order_relaxed); }
void SocketPlatformCleanup() { g_cleanups.fetch_add(1, std::memory_order_relaxed); }
long SocketPlatformStartups() { return g_startups.load(std::memory_order_relaxed); }
long SocketPlatformCleanups() { return g_cleanups.load(std::memory_order_relaxed); }

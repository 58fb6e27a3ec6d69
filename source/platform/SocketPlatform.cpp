// POSIX sockets standing in for Winsock: the start-up counters.
#include "source/platform/SocketPlatform.hpp"

#include <atomic>

namespace {
std::atomic<long> g_startups{0};
std::atomic<long> g_cleanups{0};
}  // namespace

// Nothing to start on POSIX; the counts let callers check that start-up and clean-up
// pair up as they do with Winsock.
void SocketPlatformStartup() { g_startups.fetch_add(1, std::memory_order_relaxed); }
void SocketPlatformCleanup() { g_cleanups.fetch_add(1, std::memory_order_relaxed); }
long SocketPlatformStartups() { return g_startups.load(std::memory_order_relaxed); }
long SocketPlatformCleanups() { return g_cleanups.load(std::memory_order_relaxed); }

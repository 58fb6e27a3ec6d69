// CachedLocalHost: one ResolveLocalHost answer shared for kLocalHostTtl.
#include "source/util/net/LocalHostCache.hpp"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "source/util/net/LocalHost.hpp"

namespace {

std::mutex g_lock;
LocalHostAnswer g_cached;
std::chrono::steady_clock::time_point g_fetched;
bool g_valid = false;

}  // namespace

bool CachedLocalHost(LocalHostAnswer* out, const Deadline& deadline) {
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_valid && now - g_fetched < kLocalHostTtl) {
      *out = g_cached;
      return true;
    }
  }
  // Looked up outside the lock: a slow resolver must not hold up the senders that still
  // have a fresh answer to read.
  LocalHostAnswer fresh;
  if (!ResolveLocalHost(&fresh.canonicalName, &fresh.text, fresh.ipv4, deadline)) return false;
  // 0.0.0.0 is no host's address: it means the answer held no IPv4 address.
  fresh.hasIpv4 = std::any_of(std::begin(fresh.ipv4), std::end(fresh.ipv4), [](unsigned char b) { return b != 0; });
  std::lock_guard<std::mutex> guard(g_lock);
  g_cached = fresh;
  g_fetched = now;
  g_valid = true;
  *out = fresh;
  return true;
}

void ForgetLocalHost() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_valid = false;
}

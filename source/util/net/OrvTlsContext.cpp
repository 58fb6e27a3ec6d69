// Shared TLS client contexts (OpenSSL 3) and the client-side session cache.
#include "source/util/net/OrvTlsContext.hpp"

#include <openssl/ssl.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

#include "source/util/net/TrustStore.hpp"

namespace orvtls {
namespace {

// Shares TLS contexts and resumable sessions among the connections of the process. AcquireContext
// turns the store setting into a key and finds or makes the context for it; KeepSession and
// TakeSession move sessions in and out under the caller's key. One mutex guards both maps and the
// clock, and each map entry owns one OpenSSL reference. When a map is full, the entry with the
// smallest clock stamp makes room.
struct Kept {
  SSL_SESSION* session;
  // A stamp from the clock, so a larger value means a newer session.
  uint64_t age;
};

struct Shared {
  std::mutex lock;
  std::map<std::string, std::pair<SSL_CTX*, uint64_t>> contexts;
  std::map<std::string, Kept> sessions;
  // A counter, not a time; change it only under the lock.
  uint64_t clock = 0;
};

// Never destroyed: connections of other threads may still be closing at exit.
Shared& State() {
  static Shared* const state = new Shared();
  return *state;
}

// Atomic because it is read without taking the lock.
std::atomic<bool> g_resumption{true};

// The map must not be empty, as callers dereference the result. It fits values that are pairs with
// the stamp second, which Kept is not.
template <typename Map>
typename Map::iterator Oldest(Map& map) {
  auto oldest = map.begin();
  for (auto it = map.begin(); it != map.end(); ++it)
    if (it->second.second < oldest->second.second) oldest = it;
  return oldest;
}

SSL_CTX* NewContext(const net::TlsSettings& tls, NewSessionCallback onNewSession, std::string* reason) {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (context == nullptr) {
    *reason = "no TLS context could be made";
    return nullptr;
  }
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  if (!LoadInto(context, tls, reason)) {
    SSL_CTX_free(context);
    return nullptr;
  }
  // A chain or name that fails its check ends the handshake with an alert: the server
  // never sees a byte of ours inside TLS.
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  // Sessions go to our cache through the callback, never to OpenSSL's internal one.
  SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
  SSL_CTX_sess_set_new_cb(context, onNewSession);
  return context;
}

}  // namespace

SSL_CTX* AcquireContext(const net::TlsSettings& tls, NewSessionCallback onNewSession, std::string* cacheKey,
                        std::string* reason) {
  const std::string key = SettingsKey(tls);
  *cacheKey = key;
  Shared& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  auto found = s.contexts.find(key);
  if (found == s.contexts.end()) {
    SSL_CTX* context = NewContext(tls, onNewSession, reason);
    if (context == nullptr) return nullptr;
    if (s.contexts.size() >= static_cast<size_t>(kMaxContexts)) {
      auto oldest = Oldest(s.contexts);
      SSL_CTX_free(oldest->second.first);
      s.contexts.erase(oldest);
    }
    found = s.contexts.emplace(key, std::make_pair(context, uint64_t{0})).first;
  }
  found->second.second = ++s.clock;
  SSL_CTX_up_ref(found->second.first);
  return found->second.first;
}

// The map's own reference passes to the caller, so no count is raised, and a second call for the
// same key finds nothing until KeepSession stores another.
SSL_SESSION* TakeSession(const std::string& key) {
  if (!g_resumption.load()) return nullptr;
  Shared& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  auto found = s.sessions.find(key);
  if (found == s.sessions.end()) return nullptr;
  SSL_SESSION* session = found->second.session;
  // A TLS 1.3 ticket is meant for one use (RFC 8446 C.4): the server sends new ones.
  s.sessions.erase(found);
  return session;
}

// The reference is used up on every path: a session that is not stored is freed here.
void KeepSession(const std::string& key, SSL_SESSION* session) {
  if (!g_resumption.load() || SSL_SESSION_is_resumable(session) != 1) {
    SSL_SESSION_free(session);
    return;
  }
  Shared& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  auto found = s.sessions.find(key);
  // The old entry must go first: emplace does not replace an existing key, so the new session
  // would be neither stored nor freed. It also spares another server's session when the cache is
  // full.
  if (found != s.sessions.end()) {
    SSL_SESSION_free(found->second.session);
    s.sessions.erase(found);
  }
  if (s.sessions.size() >= static_cast<size_t>(kMaxSessions)) {
    auto oldest = s.sessions.begin();
    for (auto it = s.sessions.begin(); it != s.sessions.end(); ++it)
      if (it->second.age < oldest->second.age) oldest = it;
    SSL_SESSION_free(oldest->second.session);
    s.sessions.erase(oldest);
  }
  s.sessions.emplace(key, Kept{session, ++s.clock});
}

void SetResumption(bool enabled) {
  // Switched off before the cache is emptied, so calls that begin after this add nothing.
  g_resumption.store(enabled);
  if (enabled) return;
  Shared& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  for (auto& kept : s.sessions) SSL_SESSION_free(kept.second.session);
  s.sessions.clear();
}

bool ResumptionEnabled() { return g_resumption.load(); }

}  // namespace orvtls

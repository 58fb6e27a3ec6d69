/*
 * Keeps a mutex-guarded, process-wide map from destination string to the engine state learned for
 * it; lookups copy the entry out under the lock, so a caller's copy stays valid when another
 * thread replaces or erases the entry.
 */
#include "source/notify/snmp/SnmpRemoteEngines.hpp"

#include <map>
#include <mutex>

namespace snmpv3 {

namespace {

constexpr size_t kMaxEngines = 256;  // destinations remembered; the oldest are dropped

struct Table {
  std::mutex lock;
  std::map<std::string, RemoteEngine> engines;
};

Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace

bool FindRemoteEngine(const std::string& destination, RemoteEngine* out) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.engines.find(destination);
  if (it == t.engines.end()) return false;
  *out = it->second;
  return true;
}

void RememberRemoteEngine(const std::string& destination, const RemoteEngine& engine) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  // Updating a known destination evicts nothing. A new one arriving at 256 entries first drops the
  // entry with the smallest learnedMs, found by a full scan.
  if (t.engines.size() >= kMaxEngines && t.engines.count(destination) == 0) {
    auto oldest = t.engines.begin();
    for (auto it = t.engines.begin(); it != t.engines.end(); ++it)
      if (it->second.learnedMs < oldest->second.learnedMs) oldest = it;
    t.engines.erase(oldest);
  }
  t.engines[destination] = engine;
}

void ForgetRemoteEngine(const std::string& destination) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  t.engines.erase(destination);
}

}  // namespace snmpv3

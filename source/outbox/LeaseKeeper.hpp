// Keeps the leases of the deliveries in hand alive: a delivery that runs longer than a
// lease (a slow server, a long time-out) would otherwise be taken by a second worker and
// made twice. One thread per keeper renews each held lease when a third of it is gone,
// through a store of its own, opened on the first renewal (short deliveries cost nothing).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "source/outbox/OutboxStore.hpp"

class CLeaseKeeper {
 public:
  using StoreOpener = std::function<std::unique_ptr<COutboxStore>()>;
  CLeaseKeeper(StoreOpener open, long long leaseMs);
  ~CLeaseKeeper();
  CLeaseKeeper(const CLeaseKeeper&) = delete;
  CLeaseKeeper& operator=(const CLeaseKeeper&) = delete;

  // The lease of item id, held by owner since now, is renewed until Release.
  void Hold(long long id, const std::string& owner);
  void Release(long long id);
  // Renewals made so far (for tests).
  long long Renewals() const;

 private:
  struct Held {
    std::string owner;
    std::chrono::steady_clock::time_point renewed;
  };
  void Run();

  StoreOpener m_open;
  const long long m_leaseMs;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::map<long long, Held> m_held;
  bool m_stop = false;
  long long m_renewals = 0;
  std::thread m_thread;
};

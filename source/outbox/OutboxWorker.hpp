// The outbox's two halves over one store: Submit checks a notification and keeps it;
// COutboxWorker takes due items one at a time, delivers each through its channel and
// records the result (done, queued again after a back-off, or dead). One worker per
// thread; any number of workers, in any number of processes, may share a store.
#pragma once

#include <functional>
#include <string>

#include "source/outbox/OutboxStore.hpp"

// Milliseconds since 1970 by the system clock; tests give the worker a clock of their own.
using OutboxClock = std::function<long long()>;
long long OutboxSystemClock();

// Checks payload for channel and adds it as a queued item (mail gets the Message-ID of
// all its attempts here). 0 or an ORV_OUTBOX_* code, with the reason in *error.
int SubmitNotification(COutboxStore& store, const std::string& channel, const std::string& payload, long long now,
                       long long* id, std::string* error);

class COutboxWorker {
 public:
  // How long a claimed item stays leased: longer than any one delivery takes.
  static constexpr long long kLeaseMs = 10 * 60 * 1000;
  // The time to live of an item that does not give its own "ttl".
  static constexpr long long kDefaultTtlMs = 24LL * 3600 * 1000;

  explicit COutboxWorker(COutboxStore& store, OutboxClock clock = OutboxSystemClock);

  // Delivers up to maxItems due items; onAttempt (may be empty) sees each item as its
  // attempt left it. *handled receives the number of items taken.
  int RunOnce(int maxItems, const std::function<void(const OutboxItem&)>& onAttempt, int* handled);

  // "host:pid/n": names this worker in leases and histories.
  const std::string& Owner() const { return m_owner; }

 private:
  int ReleaseLeasesOfGoneWorkers();
  int Handle(OutboxItem* item, long long now);

  COutboxStore& m_store;
  OutboxClock m_clock;
  std::string m_host, m_owner;
};

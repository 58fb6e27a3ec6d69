// The outbox's two halves over one store: Submit checks a notification and keeps it;
// COutboxWorker takes due items one at a time, delivers each through its channel and
// records the result (done, queued again after a back-off, or dead). One worker per
// thread; any number of workers, in any number of processes, may share a store.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "source/outbox/OutboxStore.hpp"

// Milliseconds since 1970 by the system clock; tests give the worker a clock of their own.
using OutboxClock = std::function<long long()>;
long long OutboxSystemClock();

// Checks payload for channel and adds it as a queued item (mail gets the Message-ID of
// all its attempts here). 0 or an ORV_OUTBOX_* code, with the reason in *error.
int SubmitNotification(COutboxStore& store, const std::string& channel, const std::string& payload, long long now,
                       long long* id, std::string* error);

// One notification of a batch; key "" for none.
struct OutboxRequest {
  std::string channel, payload, key;
};
// Checks every request, then adds them all in one transaction. *items receives them as
// stored (ids, and existed for a known key). A refused request: its index in *failed.
int SubmitNotifications(COutboxStore& store, const std::vector<OutboxRequest>& requests, long long now,
                        std::vector<OutboxItem>* items, size_t* failed, std::string* error);

class CDeliverySessions;
class CLeaseKeeper;

class COutboxWorker {
 public:
  // How long a claimed item stays leased: longer than any one delivery takes.
  static constexpr long long kLeaseMs = 10 * 60 * 1000;
  // The time to live of an item that does not give its own "ttl".
  static constexpr long long kDefaultTtlMs = 24LL * 3600 * 1000;

  explicit COutboxWorker(COutboxStore& store, OutboxClock clock = OutboxSystemClock);
  ~COutboxWorker();
  COutboxWorker(const COutboxWorker&) = delete;
  COutboxWorker& operator=(const COutboxWorker&) = delete;

  // Leases of this worker's deliveries are kept alive by keeper (may be null: a delivery
  // longer than the lease may then be taken over); leaseMs is the lease's length.
  void KeepLeasesWith(CLeaseKeeper* keeper, long long leaseMs);

  // Takes one due item and delivers it; *found false when nothing was due.
  int DeliverOne(OutboxItem* item, bool* found);

  // Delivers up to maxItems due items; onAttempt (may be empty) sees each item as its
  // attempt left it. *handled receives the number of items taken.
  int RunOnce(int maxItems, const std::function<void(const OutboxItem&)>& onAttempt, int* handled);

  // The destinations file that dead_letter names are looked up in ("" the default).
  void ReadDestinationsFrom(const std::string& configFile) { m_configFile = configFile; }

  // When the destination of this worker's last attempt takes its next delivery (its
  // rate's spacing after the attempt's end), 0 when it has no rate: an idle worker
  // looks again then.
  long long SpacedUntil() const { return m_spacedUntil; }

  // "host:pid/n": names this worker in leases and histories.
  const std::string& Owner() const { return m_owner; }

 private:
  int ReleaseLeasesOfGoneWorkers();
  int Handle(OutboxItem* item, long long now);

  COutboxStore& m_store;
  OutboxClock m_clock;
  CLeaseKeeper* m_keeper = nullptr;
  std::unique_ptr<CDeliverySessions> m_sessions;
  long long m_leaseMs = kLeaseMs;
  long long m_spacedUntil = 0;
  std::string m_host, m_owner;
  std::string m_configFile;
};

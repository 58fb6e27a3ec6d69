// The outbox's store: one table of items behind a small interface, with a SQLite
// backend (one host) and a PostgreSQL backend (a fleet of hosts). Every method returns
// 0 or an ORV_OUTBOX_* code, with the database's own words in LastError(). An item is
// leased to one worker at a time: Claim marks it delivering with the lease's owner and
// expiry in the same transaction that picks it. One store object per thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct OutboxItem {
  long long id = 0;
  long long created = 0;  // milliseconds since 1970 (UTC), like every time here
  std::string channel, destination, payload;
  std::string messageId;  // mail: kept for every attempt
  std::string state;      // "queued", "delivering", "done", "dead"
  int attempts = 0;
  long long nextAttempt = 0;
  long long expires = 0;
  int lastCode = 0;
  std::string lastText;
  std::string leaseOwner;
  long long leaseUntil = 0;
  long long finished = 0;
  std::string history;  // "TIME TEXT\n" lines
  std::string key;      // the idempotency key it was submitted with ("" none)
  bool existed = false;  // AddAll: the key was known; id is the first item's
};

// The counts behind the metrics (see ORV_OutboxStats).
struct OutboxDeliveryCount {
  std::string channel, result;
  int bucket = 0;
  long long count = 0, sumUs = 0;
};
struct OutboxCounts {
  long long queued = 0, delivering = 0, done = 0, dead = 0;
  long long oldestQueuedCreated = 0;
  std::vector<OutboxDeliveryCount> deliveries;
};

// How an attempt ended, for Finish.
struct OutboxAttemptEnd {
  std::string state;  // "queued", "done" or "dead"
  bool attempted = true;  // false when the item died without an attempt (time to live)
  long long nextAttempt = 0;
  int code = 0;
  std::string text;
  long long at = 0;
  std::string historyLine;
  std::string channel;  // for the delivery counts
  long long durationUs = 0;  // microseconds
  // A destination's rate: its next delivery starts no earlier than spacingMs after at.
  // Kept with the destination, not with its next item, so that an item submitted after
  // the queue emptied is spaced too.
  std::string destination;
  long long spacingMs = 0;
};

// The last text of a cancelled item.
const char* CancelledText();
// Adds n items in state to counts.
void CountState(const std::string& state, long long n, OutboxCounts* counts);
// The bucket of a delivery that took so many microseconds (ORV_OUTBOX_DURATION_BOUNDS_MS).
int DurationBucket(long long microseconds);
// The result label of an attempt that ended in state: "done", "retry" or "dead".
const char* AttemptResult(const std::string& state);

class COutboxStore {
 public:
  virtual ~COutboxStore() = default;

  // Adds queued items in one transaction, all or none; fills each id. An item whose key
  // the store knows (from an earlier call or earlier in items) is not added: it gets the
  // first item's id and existed = true.
  virtual int AddAll(std::vector<OutboxItem>* items) = 0;
  // AddAll of one item.
  int Add(OutboxItem* item);
  // Picks the oldest item that is due at now (queued and past its next attempt, or
  // delivering with a lease that ran out) and whose destination has no older item still
  // queued or delivering nor a spacing that has not passed, and leases it to owner until leaseUntil. *found false when
  // nothing is due. A lease that ran out is noted in the history ("redelivered").
  virtual int Claim(long long now, const std::string& owner, long long leaseUntil, OutboxItem* item, bool* found) = 0;
  // Ends the attempt of an item that owner still holds; another owner's item is left
  // alone (its lease ran out and someone else took it). An attempt with a spacing marks
  // its destination's last delivery in the same transaction: Claim leaves the
  // destination's items until the spacing has passed.
  virtual int Finish(long long id, const std::string& owner, const OutboxAttemptEnd& end) = 0;
  // Ends the lease of a delivering item at once (its worker is gone).
  virtual int ExpireLease(long long id, const std::string& owner) = 0;
  // The items in state ("" = all), oldest first.
  virtual int List(const std::string& state, std::vector<OutboxItem>* items) = 0;
  // A queued or dead item becomes due at now; a dead one expires at expires.
  virtual int Retry(long long id, long long now, long long expires, const std::string& historyLine) = 0;
  // Every dead item whose last code is not ORV_OUTBOX_CANCELLED becomes due at now;
  // *retried their number.
  virtual int RetryDead(long long now, long long expires, const std::string& historyLine, int* retried) = 0;
  // A queued item goes dead as cancelled (finished at now).
  virtual int Cancel(long long id, long long now, const std::string& historyLine) = 0;
  // Moves the lease of an item that owner still delivers to until.
  virtual int RenewLease(long long id, const std::string& owner, long long until) = 0;
  // Removes the items in state that finished before before; *removed their number.
  virtual int Purge(const std::string& state, long long before, int* removed) = 0;
  // The counts of items by state and of attempts by channel, result and duration.
  virtual int Counts(OutboxCounts* counts) = 0;

  // Wake-ups from other processes (PostgreSQL LISTEN/NOTIFY): after Listen, WaitForNotice
  // returns when a submit or retry anywhere may have made an item due (*noticed) or
  // after timeoutMs. A store without them answers ORV_OUTBOX_NOT_FOUND to Listen: its
  // workers look again from time to time instead.
  virtual int Listen();
  virtual int WaitForNotice(int timeoutMs, bool* noticed);

  const std::string& LastError() const { return m_error; }

 protected:
  std::string m_error;
};

// "2026-12-24T23:05:01.250Z" for a time in milliseconds since 1970.
std::string OutboxTimeText(long long ms);
// The history line of a lease: the attempt's number and owner, or that the lease of an
// earlier attempt ran out before it finished (the item is delivered again).
std::string LeaseHistoryLine(const OutboxItem& picked, long long now, const std::string& owner);

// Opens the store that location names (see orvnotify_outbox.h): "" = the default.
int OpenOutboxStore(const std::string& location, std::unique_ptr<COutboxStore>* store, std::string* error);
// The location that "" stands for: ORVNOTIFY_OUTBOX, else the per-user state file.
std::string DefaultOutboxLocation();

// The backends.
int OpenSqliteOutboxStore(const std::string& path, std::unique_ptr<COutboxStore>* store, std::string* error);
int OpenPostgresOutboxStore(const std::string& uri, std::unique_ptr<COutboxStore>* store, std::string* error);

// The outbox's C exports: each call opens the store it names, does its work and closes
// it again, so that any thread (or process) may call at any time.
#include <algorithm>
#include <cstring>
#include <memory>

#include "frame/ExportEdge.hpp"
#include "orvnotify/orvnotify_outbox.h"
#include "source/outbox/LeaseKeeper.hpp"
#include "source/outbox/OutboxRunner.hpp"
#include "source/outbox/OutboxStore.hpp"
#include "source/outbox/OutboxWorker.hpp"
#include "source/outbox/RequestLine.hpp"

namespace {

// Leaves the buffer untouched when it is null or smaller than two bytes; testing the size first
// also keeps size - 1 from wrapping at 0. Longer text is cut to fit: 300 characters into a buffer
// of 256 give 255 and the terminator.
void CopyError(const std::string& text, char* buffer, unsigned size) {
  if (buffer == nullptr || size < 2) return;
  const size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
}

// A std::string must not be built from a null pointer, so null becomes "" here.
std::string Text(const char* s) { return s != nullptr ? s : ""; }

bool IsState(const std::string& state) {
  return state == "queued" || state == "delivering" || state == "done" || state == "dead";
}

// The item as the C interface shows it, valid while item lives.
ORV_OutboxItem View(const OutboxItem& item) {
  ORV_OutboxItem v;
  v.id = item.id;
  v.created = item.created;
  // The text pointers are borrowed from item's strings, so a visitor has to copy whatever it wants
  // to keep after it returns.
  v.channel = item.channel.c_str();
  v.destination = item.destination.c_str();
  v.state = item.state.c_str();
  v.attempts = item.attempts;
  v.nextAttempt = item.nextAttempt;
  v.expires = item.expires;
  v.lastCode = item.lastCode;
  v.lastText = item.lastText.c_str();
  v.history = item.history.c_str();
  v.payload = item.payload.c_str();
  return v;
}

// Opens the store and runs body with it; a store that cannot be opened answers its code.
template <class Body>
int WithStore(const char* location, char* errorBuffer, unsigned errorSize, Body&& body) {
  return ExportEdge(ORV_OUTBOX_NO_MEMORY, ORV_OUTBOX_STORE_FAILED, [&] {
    // The store belongs to this lambda, so it is closed before the export returns, whether body
    // succeeded or not.
    std::unique_ptr<COutboxStore> store;
    std::string error;
    int code = OpenOutboxStore(Text(location), &store, &error);
    // body shares the error string with the opening, so either failure reaches the caller's buffer
    // through the one copy below. On success the buffer is not written.
    if (code == 0) code = body(*store, &error);
    if (code != 0) CopyError(error, errorBuffer, errorSize);
    return code;
  });
}

}  // namespace

extern "C" ORVNOTIFY_API int ORVOutboxSubmit(const char* store, const char* channel, const char* payload,
                                             long long* id, char* errorBuffer, unsigned errorBufferSize) {
  if (channel == nullptr || payload == nullptr) return ORV_OUTBOX_BAD_ARGUMENT;
  return WithStore(store, errorBuffer, errorBufferSize, [&](COutboxStore& s, std::string* error) {
    return SubmitNotification(s, channel, payload, OutboxSystemClock(), id, error);
  });
}

extern "C" ORVNOTIFY_API int ORVOutboxRunOnce(const char* store, int maxItems, ORV_OutboxVisitor onAttempt,
                                              void* context, int* handled) {
  if (handled != nullptr) *handled = 0;
  if (maxItems < 1 || maxItems > 100000) return ORV_OUTBOX_BAD_ARGUMENT;
  return WithStore(store, nullptr, 0, [&](COutboxStore& s, std::string*) {
    COutboxWorker worker(s);
    const std::string location = Text(store);
    // The keeper gets a way to open a connection of its own instead of sharing the worker's store.
    // The location is captured by value, so the opener does not depend on the caller's pointer.
    CLeaseKeeper keeper(
        [location] {
          std::unique_ptr<COutboxStore> own;
          std::string error;
          return OpenOutboxStore(location, &own, &error) == 0 ? std::move(own) : nullptr;
        },
        COutboxWorker::kLeaseMs);
    // Keeper and worker are given the same lease length; change them together.
    worker.KeepLeasesWith(&keeper, COutboxWorker::kLeaseMs);
    int taken = 0;
    const int code = worker.RunOnce(
        maxItems,
        [&](const OutboxItem& item) {
          if (onAttempt == nullptr) return;
          const ORV_OutboxItem view = View(item);
          // The visitor's result is ignored here, while in ORVOutboxList a nonzero result ends the
          // visits.
          onAttempt(context, &view);
        },
        &taken);
    // Copied whatever the code is, so a count set before a failure still reaches the caller.
    if (handled != nullptr) *handled = taken;
    return code;
  });
}

extern "C" ORVNOTIFY_API int ORVOutboxList(const char* store, const char* state, ORV_OutboxVisitor visit,
                                           void* context) {
  const std::string wanted = Text(state);
  // An empty or null state lists all items; an unknown word is refused instead of giving an empty
  // list.
  if (visit == nullptr || (!wanted.empty() && !IsState(wanted))) return ORV_OUTBOX_BAD_ARGUMENT;
  return WithStore(store, nullptr, 0, [&](COutboxStore& s, std::string*) {
    std::vector<OutboxItem> items;
    // The whole list is in memory before the first visit, so the cost grows with the stored
    // payloads and histories even if the visitor stops early.
    if (int code = s.List(wanted, &items)) return code;
    for (const OutboxItem& item : items) {
      const ORV_OutboxItem view = View(item);
      if (visit(context, &view) != 0) break;
    }
    return 0;
  });
}

extern "C" ORVNOTIFY_API int ORVOutboxRetry(const char* store, long long id) {
  if (id <= 0) return ORV_OUTBOX_BAD_ARGUMENT;
  return WithStore(store, nullptr, 0, [&](COutboxStore& s, std::string*) {
    // One clock reading serves the due time, the expiry and the history line. The item is due at
    // once; by kRetry only a dead item takes the new expiry, a queued one keeps its own.
    const long long now = OutboxSystemClock();
    return s.Retry(id, now, now + COutboxWorker::kDefaultTtlMs, OutboxTimeText(now) + " retry asked for\n");
  });
}

extern "C" ORVNOTIFY_API int ORVOutboxPurge(const char* store, const char* state, long long olderThanSeconds,
                                            int* removed) {
  if (removed != nullptr) *removed = 0;
  const std::string wanted = Text(state);
  // Only finished states may be purged, as removing an open item would lose its notification.
  // Unlike in ORVOutboxList, an empty state is refused.
  if ((wanted != "done" && wanted != "dead") || olderThanSeconds < 0) return ORV_OUTBOX_BAD_ARGUMENT;
  return WithStore(store, nullptr, 0, [&](COutboxStore& s, std::string*) {
    int n = 0;
    // Finished items have a finish time; "older than 0" takes them all.
    const long long before = olderThanSeconds == 0 ? (1LL << 62) : OutboxSystemClock() - olderThanSeconds * 1000;
    // kPurge deletes items with finished < before. At clock 10000000, 3600 seconds give 6400000.
    // For 0 the clock itself would spare an item finished in this very millisecond, hence the far
    // future value.
    const int code = s.Purge(wanted, before, &n);
    if (removed != nullptr) *removed = n;
    return code;
  });
}

extern "C" ORVNOTIFY_API int ORVOutboxSubmitBatch(const char* store, const ORV_OutboxRequest* requests, unsigned count,
                                                  long long* ids, unsigned* failedIndex, char* errorBuffer,
                                                  unsigned errorBufferSize) {
  if (requests == nullptr || ids == nullptr || count < 1 || count > 100000) return ORV_OUTBOX_BAD_ARGUMENT;
  // The batch is built completely before the store is opened: if request 3 of 5 cannot be read,
  // nothing has been submitted.
  std::vector<OutboxRequest> batch;
  for (unsigned i = 0; i < count; ++i) {
    OutboxRequest request{Text(requests[i].channel), Text(requests[i].payload), Text(requests[i].key)};
    std::string error;
    // Setting the error here also keeps a null payload from being parsed as a request line below,
    // where a nonempty key in the struct wins over the line's own.
    if (requests[i].payload == nullptr) error = "no request";
    // No channel: the request names its own (RequestLine.hpp).
    if (error.empty() && requests[i].channel == nullptr && ParseRequestLine(request.payload, &request, &error) &&
        !Text(requests[i].key).empty())
      request.key = requests[i].key;
    if (!error.empty()) {
      if (failedIndex != nullptr) *failedIndex = i;
      CopyError(error, errorBuffer, errorBufferSize);
      return requests[i].payload == nullptr ? ORV_OUTBOX_BAD_ARGUMENT : ORV_OUTBOX_BAD_PAYLOAD;
    }
    batch.push_back(std::move(request));
  }
  return WithStore(store, errorBuffer, errorBufferSize, [&](COutboxStore& s, std::string* error) {
    std::vector<OutboxItem> items;
    size_t failed = 0;
    const int code = SubmitNotifications(s, batch, OutboxSystemClock(), &items, &failed, error);
    // Not reached when the store cannot be opened; failedIndex then keeps the caller's value.
    if (code != 0 && failedIndex != nullptr) *failedIndex = static_cast<unsigned>(failed);
    if (code == 0)
      for (unsigned i = 0; i < count; ++i) ids[i] = items[i].id;
    return code;
  });
}

extern "C" ORVNOTIFY_API int ORVOutboxGetStats(const char* store, ORV_OutboxStats* stats, ORV_OutboxStatsVisitor visit,
                                               void* context) {
  if (stats == nullptr) return ORV_OUTBOX_BAD_ARGUMENT;
  *stats = ORV_OutboxStats();
  return WithStore(store, nullptr, 0, [&](COutboxStore& s, std::string*) {
    OutboxCounts counts;
    if (int code = s.Counts(&counts)) return code;
    stats->queued = counts.queued;
    stats->delivering = counts.delivering;
    stats->done = counts.done;
    stats->dead = counts.dead;
    stats->oldestQueuedCreated = counts.oldestQueuedCreated;
    // Taken from the clock that stamps submits, so now - oldestQueuedCreated is the oldest item's
    // age in milliseconds. With nothing queued oldestQueuedCreated is 0 and gives no age.
    stats->now = OutboxSystemClock();
    if (visit == nullptr) return 0;
    // One row per channel and result, its buckets side by side.
    std::vector<ORV_OutboxDeliveryStats> rows;
    // The store keeps one count per bucket. Two entries of the same channel and result, 3 in
    // bucket 2 and 1 in bucket 5, become one row with count[2] = 3 and count[5] = 1.
    for (const OutboxDeliveryCount& c : counts.deliveries) {
      auto row = std::find_if(rows.begin(), rows.end(), [&](const ORV_OutboxDeliveryStats& r) {
        return c.channel == r.channel && c.result == r.result;
      });
      if (row == rows.end()) {
        // The braces zero the buckets and the sum, which the additions below rely on.
        ORV_OutboxDeliveryStats fresh{};
        fresh.channel = c.channel.c_str();
        fresh.result = c.result.c_str();
        rows.push_back(fresh);
        // push_back may move the rows, so the iterator is taken anew.
        row = rows.end() - 1;
      }
      // The range check keeps a stored bucket number from writing outside the array.
      if (c.bucket >= 0 && c.bucket < ORV_OUTBOX_DURATION_BUCKETS) row->count[c.bucket] += c.count;
      row->sumUs += c.sumUs;
    }
    for (const ORV_OutboxDeliveryStats& row : rows)
      if (visit(context, &row) != 0) break;
    return 0;
  });
}

extern "C" ORVNOTIFY_API int ORVOutboxRetryDead(const char* store, int* retried) {
  if (retried != nullptr) *retried = 0;
  return WithStore(store, nullptr, 0, [&](COutboxStore& s, std::string*) {
    const long long now = OutboxSystemClock();
    int n = 0;
    // kRetryDead passes over cancelled items; ORVOutboxRetry can still requeue one by its id.
    const int code =
        s.RetryDead(now, now + COutboxWorker::kDefaultTtlMs, OutboxTimeText(now) + " retry of the dead asked for\n", &n);
    if (retried != nullptr) *retried = n;
    return code;
  });
}

extern "C" ORVNOTIFY_API int ORVOutboxCancel(const char* store, long long id) {
  if (id <= 0) return ORV_OUTBOX_BAD_ARGUMENT;
  return WithStore(store, nullptr, 0, [&](COutboxStore& s, std::string*) {
    const long long now = OutboxSystemClock();
    // kCancel changes queued items only, so one that is being delivered is not interrupted.
    return s.Cancel(id, now, OutboxTimeText(now) + " cancelled\n");
  });
}

extern "C" ORVNOTIFY_API int ORVOutboxRun(const char* store, const ORV_OutboxRunOptions* options, long long* attempts) {
  if (attempts != nullptr) *attempts = 0;
  if (options == nullptr || options->concurrency < 0 || options->concurrency > 256) return ORV_OUTBOX_BAD_ARGUMENT;
  return ExportEdge(ORV_OUTBOX_NO_MEMORY, ORV_OUTBOX_STORE_FAILED, [&] {
    // The store is opened once here, so that a store that cannot be opened fails at once.
    std::unique_ptr<COutboxStore> probe;
    std::string error;
    const std::string location = Text(store);
    if (int code = OpenOutboxStore(location, &probe, &error)) return code;
    // Each worker thread opens its own connection, so this one is not held during the run.
    probe.reset();
    OutboxRunSettings settings;
    settings.concurrency = options->concurrency == 0 ? 8 : options->concurrency;
    settings.once = options->once != 0;
    settings.configFile = Text(options->config);
    // Capturing the options pointer works because RunOutboxWorkers joins its threads before it
    // returns. The callback runs on worker threads under the run's lock, so a slow one holds up
    // the others.
    if (options->stop != nullptr) settings.stop = [options] { return options->stop(options->context) != 0; };
    if (options->onAttempt != nullptr)
      settings.onAttempt = [options](const OutboxItem& item) {
        const ORV_OutboxItem view = View(item);
        options->onAttempt(options->context, &view);
      };
    long long made = 0;
    const int code = RunOutboxWorkers(location, settings, &made);
    // The count is set even when the run ends with a failure, so attempts already made are
    // reported.
    if (attempts != nullptr) *attempts = made;
    return code;
  });
}

// The outbox's C exports: each call opens the store it names, does its work and closes
// it again, so that any thread (or process) may call at any time.
#include <cstring>
#include <memory>

#include "frame/ExportEdge.hpp"
#include "orvnotify/orvnotify_outbox.h"
#include "source/outbox/OutboxStore.hpp"
#include "source/outbox/OutboxWorker.hpp"

namespace {

// Cuts the text to fit and always ends it with a NUL when it writes: with size 8, at most 7 bytes
// are copied. A null buffer or a size below 2 is left untouched.
void CopyError(const std::string& text, char* buffer, unsigned size) {
  if (buffer == nullptr || size < 2) return;
  const size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
}

// Lets the exports take null for an optional text and treat it like "".
std::string Text(const char* s) { return s != nullptr ? s : ""; }

bool IsState(const std::string& state) {
  return state == "queued" || state == "delivering" || state == "done" || state == "dead";
}

// The item as the C interface shows it, valid while item lives.
ORV_OutboxItem View(const OutboxItem& item) {
  // The text pointers borrow from item, so a visitor must copy whatever it wants to keep after it
  // returns.
  ORV_OutboxItem v;
  v.id = item.id;
  v.created = item.created;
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
    std::unique_ptr<COutboxStore> store;
    std::string error;
    // body runs only if opening succeeded. Both steps write to the same error text, which reaches
    // the caller's buffer only with a nonzero code; on success the buffer is not written.
    int code = OpenOutboxStore(Text(location), &store, &error);
    if (code == 0) code = body(*store, &error);
    if (code != 0) CopyError(error, errorBuffer, errorSize);
    return code;
  });
}

}  // namespace

extern "C" ORVNOTIFY_API int ORVOutboxSubmit(const char* store, const char* channel, const char* payload,
                                             long long* id, char* errorBuffer, unsigned errorBufferSize) {
  // Refused before the store is opened, so errorBuffer gets no text for this code.
  if (channel == nullptr || payload == nullptr) return ORV_OUTBOX_BAD_ARGUMENT;
  return WithStore(store, errorBuffer, errorBufferSize, [&](COutboxStore& s, std::string* error) {
    return SubmitNotification(s, channel, payload, OutboxSystemClock(), id, error);
  });
}

extern "C" ORVNOTIFY_API int ORVOutboxRunOnce(const char* store, int maxItems, ORV_OutboxVisitor onAttempt,
                                              void* context, int* handled) {
  // Set before any check, so that the caller reads 0 after a refused argument or a store that did
  // not open.
  if (handled != nullptr) *handled = 0;
  if (maxItems < 1 || maxItems > 100000) return ORV_OUTBOX_BAD_ARGUMENT;
  return WithStore(store, nullptr, 0, [&](COutboxStore& s, std::string*) {
    COutboxWorker worker(s);
    int taken = 0;
    const int code = worker.RunOnce(
        maxItems,
        [&](const OutboxItem& item) {
          // The callback is optional here, and its return value is ignored: unlike in
          // ORVOutboxList, it cannot stop the run.
          if (onAttempt == nullptr) return;
          const ORV_OutboxItem view = View(item);
          onAttempt(context, &view);
        },
        &taken);
    // The count is passed on even when code is nonzero, since some items may have been handled
    // before the failure.
    if (handled != nullptr) *handled = taken;
    return code;
  });
}

extern "C" ORVNOTIFY_API int ORVOutboxList(const char* store, const char* state, ORV_OutboxVisitor visit,
                                           void* context) {
  const std::string wanted = Text(state);
  // An empty state is let through as "no filter chosen", while a misspelt one is refused instead
  // of giving an empty list.
  if (visit == nullptr || (!wanted.empty() && !IsState(wanted))) return ORV_OUTBOX_BAD_ARGUMENT;
  return WithStore(store, nullptr, 0, [&](COutboxStore& s, std::string*) {
    // The items are read into memory before the first visit, so the visitor works on a snapshot.
    std::vector<OutboxItem> items;
    if (int code = s.List(wanted, &items)) return code;
    for (const OutboxItem& item : items) {
      const ORV_OutboxItem view = View(item);
      // A nonzero answer ends the listing early but is no error: the export still returns 0.
      if (visit(context, &view) != 0) break;
    }
    return 0;
  });
}

extern "C" ORVNOTIFY_API int ORVOutboxRetry(const char* store, long long id) {
  if (id <= 0) return ORV_OUTBOX_BAD_ARGUMENT;
  return WithStore(store, nullptr, 0, [&](COutboxStore& s, std::string*) {
    // The clock is read once, so the next attempt, the new expiry and the history line agree.
    // kRetry applies the new expiry only to a dead item; a queued one keeps its own. The line ends
    // in a newline because kRetry appends it to the existing history.
    const long long now = OutboxSystemClock();
    return s.Retry(id, now, now + COutboxWorker::kDefaultTtlMs, OutboxTimeText(now) + " retry asked for\n");
  });
}

extern "C" ORVNOTIFY_API int ORVOutboxPurge(const char* store, const char* state, long long olderThanSeconds,
                                            int* removed) {
  if (removed != nullptr) *removed = 0;
  const std::string wanted = Text(state);
  // Only finished states may be purged. A null state becomes "" and is refused as well, so open
  // items cannot be deleted through this call.
  if ((wanted != "done" && wanted != "dead") || olderThanSeconds < 0) return ORV_OUTBOX_BAD_ARGUMENT;
  return WithStore(store, nullptr, 0, [&](COutboxStore& s, std::string*) {
    int n = 0;
    // Finished items have a finish time; "older than 0" takes them all.
    const long long before = olderThanSeconds == 0 ? (1LL << 62) : OutboxSystemClock() - olderThanSeconds * 1000;
    const int code = s.Purge(wanted, before, &n);
    // Copied before the code is returned, so the caller gets the count whatever the result.
    if (removed != nullptr) *removed = n;
    return code;
  });
}

/* ORVNotify C interface: the durable outbox. Includable from C.
 *
 * A notification is handed over as data (a channel name and a JSON object of its
 * arguments, with the command line's option names as field names) and kept in a store
 * until it is delivered or declared dead. Secrets are never stored: a notification
 * names a file ("password-file") or an environment variable ("password-env") instead.
 *
 * The store is a SQLite file, or a PostgreSQL database for a fleet of hosts:
 *   store null or ""          the environment variable ORVNOTIFY_OUTBOX, else
 *                             $XDG_STATE_HOME/orvnotify/outbox.db (~/.local/state/...),
 *                             for root /var/lib/orvnotify/outbox.db
 *   "postgresql://..."        a libpq connection URI (also "postgres://...")
 *   anything else             the path of a SQLite database file (created when missing;
 *                             a database of another program is refused unchanged)
 * libsqlite3 and libpq are loaded on first use; without them the calls answer
 * ORV_OUTBOX_NO_DRIVER.
 *
 * Items are delivered at least once: an item is marked delivering before its attempt and
 * done right after; an attempt that never finished (the worker was killed) is made again
 * and noted in the item's history. Several workers, on one host or (PostgreSQL) on many,
 * may share one store: an item is leased to one worker at a time. Items of one
 * destination are delivered in the order they were submitted. Every call may run on any
 * thread; each opens the store for its own use. */
#ifndef ORVNOTIFY_OUTBOX_H
#define ORVNOTIFY_OUTBOX_H

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_codes.h>

/* X(name, value, meaning): see orvnotify_codes.h. */
#define ORVNOTIFY_OUTBOX_CODES(X)                                                                    \
  X(ORV_OUTBOX_NO_MEMORY, -2000001, "out of memory")                                                \
  X(ORV_OUTBOX_BAD_CHANNEL, -2000021, "the outbox does not deliver to this channel")                \
  X(ORV_OUTBOX_BAD_PAYLOAD, -2000023, "the notification is not a valid JSON object for its channel") \
  X(ORV_OUTBOX_BAD_ARGUMENT, -2000024, "an argument is missing or invalid (state, item id, count)")   \
  X(ORV_OUTBOX_NO_DRIVER, -2000045, "the database library (libsqlite3 or libpq) cannot be loaded")   \
  X(ORV_OUTBOX_STORE_OPEN, -2000046, "the outbox database cannot be opened, created or reached")     \
  X(ORV_OUTBOX_STORE_CORRUPT, -2000047, "the outbox database is damaged or is not an outbox")        \
  X(ORV_OUTBOX_STORE_BUSY, -2000048, "the outbox database stayed locked by another process")         \
  X(ORV_OUTBOX_STORE_FAILED, -2000049, "a statement on the outbox database failed")                  \
  X(ORV_OUTBOX_NOT_FOUND, -2000050, "no such item, or the item is not in a state that allows it")      \
  X(ORV_OUTBOX_TOO_LARGE, -2000051, "the item is larger than the outbox takes (ORV_OUTBOX_MAX_ITEM_BYTES)") \
  X(ORV_OUTBOX_STORE_FOREIGN, -2000061, "the file is a database of another program, not an outbox; it is left as it is") \
  X(ORV_OUTBOX_CANCELLED, -2000062, "the item was cancelled before it was delivered")

enum { ORVNOTIFY_OUTBOX_CODES(ORVNOTIFY_ENUM_CODE) ORV_OUTBOX_CODES_END_ = 0 };

/* The largest item the outbox keeps: a request of 32 MiB, what direct mail takes with its
 * attachments (at least 25 MB). */
#define ORV_OUTBOX_MAX_ITEM_BYTES (32L * 1024 * 1024)

/* One item as the outbox reports it. Texts are valid during the callback only.
 * Times are milliseconds since 1970-01-01 UTC. */
typedef struct ORV_OutboxItem {
  long long id;
  long long created;
  const char* channel;     /* "mail", "web", ... */
  const char* destination; /* items of one destination go out in order */
  const char* state;       /* "queued", "delivering", "done" or "dead" */
  int attempts;            /* attempts that ended (an interrupted one is in the history) */
  long long nextAttempt;   /* queued: not before this time */
  long long expires;       /* dead when not delivered by this time */
  int lastCode;            /* the channel's result code of the last attempt */
  const char* lastText;    /* its meaning, with the server's reply where there is one */
  const char* history;     /* one line per event: "TIME TEXT\n" */
  const char* payload;     /* the notification's JSON object */
} ORV_OutboxItem;

/* One request of a batch: a channel, its JSON object and an idempotency key (null or ""
 * for none). A key already in the store queues nothing and answers the first item's id.
 * With channel null the object names its own: {"channel": "mail", "key": "K",
 * "title": subject, "body": the message text, ...the channel's fields}. */
typedef struct ORV_OutboxRequest {
  const char* channel;
  const char* payload;
  const char* key;
} ORV_OutboxRequest;

/* The upper bounds of the delivery time buckets, in milliseconds; the last bucket holds
 * everything above the last bound. */
#define ORV_OUTBOX_DURATION_BOUNDS_MS {5, 10, 25, 50, 100, 250, 500, 1000, 2500, 5000, 10000, 30000, 60000}
#define ORV_OUTBOX_DURATION_BUCKETS 14

/* A snapshot of the store's counters. */
typedef struct ORV_OutboxStats {
  long long queued, delivering, done, dead; /* items in each state now */
  long long oldestQueuedCreated;            /* submit time of the oldest queued item; 0: none */
  long long now;                            /* the time of the snapshot */
} ORV_OutboxStats;

/* The attempts made since the store was created, by channel and result ("done": delivered,
 * "retry": queued again, "dead"), with their duration: count[i] attempts took at most
 * bound i (the last: longer), and sumUs their total time in microseconds. Texts valid during the call. */
typedef struct ORV_OutboxDeliveryStats {
  const char* channel;
  const char* result;
  long long count[ORV_OUTBOX_DURATION_BUCKETS];
  long long sumUs;
} ORV_OutboxDeliveryStats;
typedef int (*ORV_OutboxStatsVisitor)(void* context, const ORV_OutboxDeliveryStats* row);

/* Called for each item; a non-zero return stops the walk. */
typedef int (*ORV_OutboxVisitor)(void* context, const ORV_OutboxItem* item);

ORVNOTIFY_EXTERN_C_BEGIN

/* Checks payload (a JSON object for channel) and stores it as a queued item, written to
 * disk before the call returns. *id (may be null) receives the item's id. On a refused
 * payload the reason is copied into errorBuffer (when given, size above 1). Returns 0 or
 * an ORV_OUTBOX_* code. */
ORVNOTIFY_API int ORVOutboxSubmit(const char* store, const char* channel, const char* payload, long long* id,
                                  char* errorBuffer, unsigned errorBufferSize);

/* Checks every request first, then stores them all in one transaction: either all are
 * queued or none is. ids (count entries) receive the items' ids. A refused request
 * leaves *failedIndex (may be null) at its index and its reason in errorBuffer; count is
 * 1 to 100000. Returns 0 or an ORV_OUTBOX_* code. */
ORVNOTIFY_API int ORVOutboxSubmitBatch(const char* store, const ORV_OutboxRequest* requests, unsigned count,
                                       long long* ids, unsigned* failedIndex, char* errorBuffer,
                                       unsigned errorBufferSize);

/* The counters of the store: *stats, and each row of delivery counts through visit (may
 * be null). */
ORVNOTIFY_API int ORVOutboxGetStats(const char* store, ORV_OutboxStats* stats, ORV_OutboxStatsVisitor visit,
                                    void* context);

/* Delivers up to maxItems due items (1 to 100000), one after the other, on the calling
 * thread, and records each result: done, queued again with a later attempt (a failure
 * that can succeed later), or dead. onAttempt (may be null) sees each item after its
 * attempt. *handled (may be null) receives the number of attempts made; 0 when nothing
 * was due. Returns 0 or an ORV_OUTBOX_* code (a failed delivery is not a failure of the
 * call: it is recorded in the item). */
ORVNOTIFY_API int ORVOutboxRunOnce(const char* store, int maxItems, ORV_OutboxVisitor onAttempt, void* context,
                                   int* handled);

/* How ORVOutboxRun works. */
typedef struct ORV_OutboxRunOptions {
  int concurrency;             /* deliveries at the same time, 1 to 256; 0: 8 */
  int once;                    /* non-zero: return when nothing is due (else run until stopped) */
  int (*stop)(void* context);  /* polled often; non-zero: take no further item (may be null) */
  ORV_OutboxVisitor onAttempt; /* each item after its attempt, one call at a time (may be null) */
  void* context;
  const char* config;          /* the destinations file dead_letter names are looked up in (null: the default) */
} ORV_OutboxRunOptions;

/* Delivers due items with up to concurrency workers: items of different destinations in
 * parallel, those of one destination one after the other in submit order. When stop
 * answers non-zero no further item is taken; the items in hand end within their own
 * time-outs. *attempts (may be null) receives the attempts made. */
ORVNOTIFY_API int ORVOutboxRun(const char* store, const ORV_OutboxRunOptions* options, long long* attempts);

/* Walks the items, oldest first; state null or "" for all, else one of the four states. */
ORVNOTIFY_API int ORVOutboxList(const char* store, const char* state, ORV_OutboxVisitor visit, void* context);

/* Makes a queued or dead item due now (a dead one gets a fresh time to live). */
ORVNOTIFY_API int ORVOutboxRetry(const char* store, long long id);

/* Makes every dead item due now with a fresh time to live, except cancelled ones;
 * *retried (may be null) receives their number. */
ORVNOTIFY_API int ORVOutboxRetryDead(const char* store, int* retried);

/* Cancels a queued item: it goes dead with ORV_OUTBOX_CANCELLED and is never tried again
 * unless retried by its id. An item being delivered cannot be cancelled
 * (ORV_OUTBOX_NOT_FOUND). */
ORVNOTIFY_API int ORVOutboxCancel(const char* store, long long id);

/* Removes the items in state ("done" or "dead") that ended more than olderThanSeconds
 * ago (0: all of them); *removed (may be null) receives their number. */
ORVNOTIFY_API int ORVOutboxPurge(const char* store, const char* state, long long olderThanSeconds, int* removed);

ORVNOTIFY_EXTERN_C_END

#endif

// The statements both backends run, in the SQL that SQLite and PostgreSQL share.
// Parameters are written $1, $2, ... in the order of their first use: PostgreSQL numbers
// them so, and SQLite gives named parameters their indexes in that order too.
#pragma once

namespace outbox_sql {

// The columns of an item, in the order ReadItem expects them.
#define ORV_OUTBOX_COLUMNS                                                                      \
  "id, created, channel, destination, payload, message_id, state, attempts, next_attempt, " \
  "expires, last_code, last_text, lease_owner, lease_until, finished, history"
enum Column {
  kId, kCreated, kChannel, kDestination, kPayload, kMessageId, kState, kAttempts, kNextAttempt,
  kExpires, kLastCode, kLastText, kLeaseOwner, kLeaseUntil, kFinished, kHistory
};

// $1 created, $2 channel, $3 destination, $4 payload, $5 message id, $6 next attempt,
// $7 expires, $8 history.
constexpr const char* kInsert =
    "INSERT INTO items (created, channel, destination, payload, message_id, state, next_attempt, expires, history) "
    "VALUES ($1, $2, $3, $4, $5, 'queued', $6, $7, $8) RETURNING id";

// $1 now. The oldest due item whose destination has nothing older still open and whose
// rate's spacing after the last delivery there has passed. The term
// "state IN ('queued', 'delivering')" on both sides lets the partial indexes of the open
// items serve the search (ORV_OUTBOX_OPEN_INDEXES): finished items, however many, are
// never read.
#define ORV_OUTBOX_DUE_ITEM                                                                        \
  "SELECT " ORV_OUTBOX_COLUMNS " FROM items i "                                                    \
  "WHERE i.state IN ('queued', 'delivering') "                                                     \
  "AND ((i.state = 'queued' AND i.next_attempt <= $1) OR (i.state = 'delivering' AND i.lease_until <= $1)) " \
  "AND NOT EXISTS (SELECT 1 FROM items j WHERE j.destination = i.destination AND j.id < i.id "     \
  "AND j.state IN ('queued', 'delivering')) "                                                      \
  "AND NOT EXISTS (SELECT 1 FROM destination_spacing s WHERE s.destination = i.destination "       \
  "AND s.last_delivery + s.spacing_ms > $1) ORDER BY i.id LIMIT 1"

// The open items in submit order, and per destination (both backends take partial indexes).
#define ORV_OUTBOX_OPEN_INDEXES                                                                    \
  "CREATE INDEX IF NOT EXISTS items_open ON items (id) WHERE state IN ('queued', 'delivering');"  \
  "CREATE INDEX IF NOT EXISTS items_open_destination ON items (destination, id) "                 \
  "WHERE state IN ('queued', 'delivering');"

// $1 owner, $2 lease until, $3 history line, $4 id.
constexpr const char* kLease =
    "UPDATE items SET state = 'delivering', lease_owner = $1, lease_until = $2, history = history || $3 "
    "WHERE id = $4";

// $1 state, $2 attempts added, $3 next attempt, $4 code, $5 text, $6 finished, $7 history
// line, $8 id, $9 owner.
constexpr const char* kFinish =
    "UPDATE items SET state = $1, attempts = attempts + $2, next_attempt = $3, last_code = $4, last_text = $5, "
    "finished = $6, lease_owner = '', lease_until = 0, history = history || $7 "
    "WHERE id = $8 AND state = 'delivering' AND lease_owner = $9";

// $1 id, $2 owner.
constexpr const char* kExpireLease =
    "UPDATE items SET lease_until = 0 WHERE id = $1 AND state = 'delivering' AND lease_owner = $2";

constexpr const char* kListAll = "SELECT " ORV_OUTBOX_COLUMNS " FROM items ORDER BY id";
// $1 state.
constexpr const char* kListState = "SELECT " ORV_OUTBOX_COLUMNS " FROM items WHERE state = $1 ORDER BY id";

// $1 now, $2 expires, $3 history line, $4 id.
constexpr const char* kRetry =
    "UPDATE items SET state = 'queued', next_attempt = $1, "
    "expires = CASE WHEN state = 'dead' THEN $2 ELSE expires END, finished = 0, history = history || $3 "
    "WHERE id = $4 AND state IN ('queued', 'dead')";

// $1 now, $2 expires, $3 history line, $4 the cancelled code (those stay dead).
constexpr const char* kRetryDead =
    "UPDATE items SET state = 'queued', next_attempt = $1, expires = $2, finished = 0, history = history || $3 "
    "WHERE state = 'dead' AND last_code <> $4";

// $1 code, $2 text, $3 finished, $4 history line, $5 id.
constexpr const char* kCancel =
    "UPDATE items SET state = 'dead', last_code = $1, last_text = $2, finished = $3, history = history || $4 "
    "WHERE id = $5 AND state = 'queued'";

// $1 lease until, $2 id, $3 owner.
constexpr const char* kRenewLease =
    "UPDATE items SET lease_until = $1 WHERE id = $2 AND state = 'delivering' AND lease_owner = $3";

// A destination's last delivery and the spacing its rate asks for after it; one row per
// destination that has a rate. Both backends take this table definition as it stands.
#define ORV_OUTBOX_SPACING_TABLE                                                                   \
  "CREATE TABLE IF NOT EXISTS destination_spacing (destination TEXT PRIMARY KEY,"                  \
  " last_delivery BIGINT NOT NULL, spacing_ms BIGINT NOT NULL);"

// $1 destination, $2 last delivery, $3 spacing.
constexpr const char* kSpaceDestination =
    "INSERT INTO destination_spacing (destination, last_delivery, spacing_ms) VALUES ($1, $2, $3) "
    "ON CONFLICT (destination) DO UPDATE SET last_delivery = excluded.last_delivery, "
    "spacing_ms = excluded.spacing_ms";

// $1 state, $2 finished before.
constexpr const char* kPurge = "DELETE FROM items WHERE state = $1 AND finished < $2";
// A purged item's key is forgotten with it.
constexpr const char* kPurgeKeys = "DELETE FROM item_keys WHERE item_id NOT IN (SELECT id FROM items)";

// Idempotency keys. $1 key; $1 key, $2 item id.
constexpr const char* kFindKey = "SELECT item_id FROM item_keys WHERE key = $1";
constexpr const char* kInsertKey = "INSERT INTO item_keys (key, item_id) VALUES ($1, $2)";

// The counters: items by state, the oldest queued one, attempts by channel, result and
// duration bucket.
constexpr const char* kCountStates = "SELECT state, COUNT(*) FROM items GROUP BY state";
constexpr const char* kOldestQueued = "SELECT COALESCE(MIN(created), 0) FROM items WHERE state = 'queued'";
constexpr const char* kDeliveryCounts = "SELECT channel, result, bucket, count, sum_us FROM delivery_stats";
// $1 channel, $2 result, $3 bucket, $4 milliseconds.
constexpr const char* kCountDelivery =
    "INSERT INTO delivery_stats (channel, result, bucket, count, sum_us) VALUES ($1, $2, $3, 1, $4) "
    "ON CONFLICT (channel, result, bucket) DO UPDATE SET count = delivery_stats.count + 1, "
    "sum_us = delivery_stats.sum_us + excluded.sum_us";

}  // namespace outbox_sql

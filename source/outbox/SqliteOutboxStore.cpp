// The SQLite backend: one database file in WAL mode with synchronous=FULL, so that an
// item is on disk when Add returns and readers never wait for the writer. A claim runs
// in a BEGIN IMMEDIATE transaction: the pick and the lease are one write, so two
// workers never hold one item.
#include <chrono>
#include <utility>
#include <memory>
#include <thread>

#include "orvnotify/orvnotify_outbox.h"
#include "source/outbox/OutboxSql.hpp"
#include "source/outbox/OutboxStore.hpp"
#include "source/platform/SqliteLibrary.hpp"
#include "source/util/text/Random.hpp"

namespace {

// How long a statement waits for another connection's write lock before it gives up.
const long long kBusyTimeoutMs = 10000;
// Marks the file as an outbox (PRAGMA application_id), so that another database given
// by mistake is refused rather than changed.
const long long kApplicationId = 0x4F52564F;  // "ORVO"

const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS items ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " created INTEGER NOT NULL, channel TEXT NOT NULL, destination TEXT NOT NULL, payload TEXT NOT NULL,"
    " message_id TEXT NOT NULL DEFAULT '', state TEXT NOT NULL DEFAULT 'queued',"
    " attempts INTEGER NOT NULL DEFAULT 0, next_attempt INTEGER NOT NULL, expires INTEGER NOT NULL,"
    " last_code INTEGER NOT NULL DEFAULT 0, last_text TEXT NOT NULL DEFAULT '',"
    " lease_owner TEXT NOT NULL DEFAULT '', lease_until INTEGER NOT NULL DEFAULT 0,"
    " finished INTEGER NOT NULL DEFAULT 0, history TEXT NOT NULL DEFAULT '');"
    // Indexes of all items by state or destination led the planners to read every due
    // item for each claim; the partial indexes of the open items replace them.
    "DROP INDEX IF EXISTS items_due;"
    "DROP INDEX IF EXISTS items_destination;"
    "CREATE TABLE IF NOT EXISTS item_keys (key TEXT PRIMARY KEY, item_id INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS delivery_stats (channel TEXT NOT NULL, result TEXT NOT NULL,"
    " bucket INTEGER NOT NULL, count INTEGER NOT NULL, sum_us INTEGER NOT NULL,"
    " PRIMARY KEY (channel, result, bucket));" ORV_OUTBOX_SPACING_TABLE ORV_OUTBOX_OPEN_INDEXES;
// What an outbox of an earlier version lacks: it has fewer than this many of them.
const long long kTablesOfThisVersionCount = 5;
const char kTablesOfThisVersion[] =
    "SELECT (SELECT COUNT(*) FROM sqlite_master WHERE name IN ('item_keys', 'delivery_stats', 'items_open', "
    "'items_open_destination', 'destination_spacing')) - (SELECT COUNT(*) FROM sqlite_master WHERE name IN ('items_due', "
    "'items_destination'))";

// The low byte of an extended result code is its primary code, so the variants of one failure
// share a case: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xFF is 5, SQLITE_BUSY.
int CodeOf(int sqliteCode) {
  switch (sqliteCode & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ORV_OUTBOX_STORE_BUSY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return ORV_OUTBOX_STORE_CORRUPT;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH: return ORV_OUTBOX_STORE_OPEN;
    case SQLITE_NOMEM: return ORV_OUTBOX_NO_MEMORY;
    default: return ORV_OUTBOX_STORE_FAILED;
  }
}

class CSqliteOutboxStore;

// One prepared statement, finalised at the end of its scope.
class CStatement {
 public:
  // A failed prepare is not reported here. The code stays in m_rc, Bind then does nothing, and
  // Step returns it, so callers check one result at the end of the chain.
  CStatement(const SqliteApi* api, sqlite3* db, const char* sql) : m_api(api) {
    m_rc = api->prepare_v2(db, sql, -1, &m_stmt, nullptr);
  }
  ~CStatement() {
    if (m_stmt != nullptr) m_api->finalize(m_stmt);
  }
  CStatement(const CStatement&) = delete;
  CStatement& operator=(const CStatement&) = delete;

  int Prepared() const { return m_rc; }
  CStatement& Bind(long long value) {
    // SQLite numbers parameters from 1, hence the increment before use. The order of the Bind
    // calls must follow the parameter numbers in the SQL text.
    if (m_rc == SQLITE_OK) m_rc = m_api->bind_int64(m_stmt, ++m_next, value);
    return *this;
  }
  CStatement& Bind(const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so a temporary string may be gone
    // before Step runs.
    if (m_rc == SQLITE_OK)
      m_rc = m_api->bind_text(m_stmt, ++m_next, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or a failure.
  int Step() { return m_rc == SQLITE_OK ? m_api->step(m_stmt) : m_rc; }
  long long Int(int column) const { return m_api->column_int64(m_stmt, column); }
  std::string Text(int column) const {
    // column_text comes before column_bytes because it may convert the value, and the byte count
    // must describe the converted text. SQL NULL gives a null pointer and becomes "".
    const unsigned char* text = m_api->column_text(m_stmt, column);
    return text == nullptr ? "" : std::string(reinterpret_cast<const char*>(text),
                                              static_cast<size_t>(m_api->column_bytes(m_stmt, column)));
  }

 private:
  const SqliteApi* m_api;
  sqlite3_stmt* m_stmt = nullptr;
  int m_rc;
  int m_next = 0;
};

// Valid only after Step returned SQLITE_ROW. The columns are read by position, so a query whose
// rows come here must select them in the order of the outbox_sql constants. The strings are copies
// and outlive the statement.
OutboxItem ReadItem(const CStatement& s) {
  using namespace outbox_sql;
  OutboxItem item;
  item.id = s.Int(kId);
  item.created = s.Int(kCreated);
  item.channel = s.Text(kChannel);
  item.destination = s.Text(kDestination);
  item.payload = s.Text(kPayload);
  item.messageId = s.Text(kMessageId);
  item.state = s.Text(kState);
  item.attempts = static_cast<int>(s.Int(kAttempts));
  item.nextAttempt = s.Int(kNextAttempt);
  item.expires = s.Int(kExpires);
  item.lastCode = static_cast<int>(s.Int(kLastCode));
  item.lastText = s.Text(kLastText);
  item.leaseOwner = s.Text(kLeaseOwner);
  item.leaseUntil = s.Int(kLeaseUntil);
  item.finished = s.Int(kFinished);
  item.history = s.Text(kHistory);
  return item;
}

class CSqliteOutboxStore : public COutboxStore {
 public:
  explicit CSqliteOutboxStore(const SqliteApi* api) : m_api(api) {}
  ~CSqliteOutboxStore() override {
    // sqlite3_open_v2 usually hands out a connection even when it fails, so this also releases the
    // handle of a failed Open.
    if (m_db != nullptr) m_api->close_v2(m_db);
  }
  CSqliteOutboxStore(const CSqliteOutboxStore&) = delete;
  CSqliteOutboxStore& operator=(const CSqliteOutboxStore&) = delete;

  int Open(const std::string& path) {
    const int rc = m_api->open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                  nullptr);
    if (rc != SQLITE_OK) return Failed(rc, ORV_OUTBOX_STORE_OPEN);
    m_api->busy_handler(m_db, &CSqliteOutboxStore::OnBusy, this);
    // The first read of the file tells a database from anything else. Nothing is
    // written before the file is known to be an outbox or empty: another program's
    // database stays byte for byte as it was (even WAL mode rewrites the header).
    // One statement reads both, from one snapshot: a process that is making the outbox
    // right now is seen either not at all or with its mark.
    long long applicationId = 0, objects = 0;
    {
      CStatement s(m_api, m_db, "SELECT (SELECT application_id FROM pragma_application_id()), "
                                "(SELECT COUNT(*) FROM sqlite_master)");
      const int rc = s.Step();
      if (rc != SQLITE_ROW) return Failed(rc);
      applicationId = s.Int(0);
      objects = s.Int(1);
    }
    if (applicationId != kApplicationId && (applicationId != 0 || objects != 0)) {
      m_error = path + " is a database of another program (" +
                (applicationId != 0 ? "application id " + std::to_string(applicationId) : "tables but no outbox mark") +
                ")";
      return ORV_OUTBOX_STORE_FOREIGN;
    }
    std::string mode;
    if (int code = QueryText("PRAGMA journal_mode=WAL", &mode)) return code;
    if (mode != "wal") {
      m_error = "the database refused WAL mode (" + mode + ")";
      return ORV_OUTBOX_STORE_OPEN;
    }
    if (int code = Exec("PRAGMA synchronous=FULL")) return code;
    long long tables = 0;
    if (applicationId != 0)
      if (int code = QueryInt(kTablesOfThisVersion, &tables)) return code;
    if (applicationId == 0 || tables < kTablesOfThisVersionCount) {
      const std::string setup = std::string("BEGIN IMMEDIATE;") + kSchema + "PRAGMA application_id=" +
                                std::to_string(kApplicationId) + ";COMMIT;";
      if (int code = Exec(setup.c_str())) return Exec("ROLLBACK"), code;
    }
    return 0;
  }

  int AddAll(std::vector<OutboxItem>* items) override {
    return Write([&] {
      for (OutboxItem& item : *items)
        if (int code = AddInTransaction(&item)) return code;
      return 0;
    });
  }

  int Claim(long long now, const std::string& owner, long long leaseUntil, OutboxItem* item, bool* found) override {
    *found = false;
    const int code = Write(kLeaseWrite, [&] { return ClaimInTransaction(now, owner, leaseUntil, item, found); });
    if (code != 0) *found = false;
    return code;
  }

  int Finish(long long id, const std::string& owner, const OutboxAttemptEnd& end) override {
    return Write(kLeaseWrite, [&] {
      {
        CStatement s(m_api, m_db, outbox_sql::kFinish);
        s.Bind(end.state).Bind(end.attempted ? 1 : 0).Bind(end.nextAttempt).Bind(end.code).Bind(end.text);
        s.Bind(end.state == "queued" ? 0 : end.at).Bind(end.historyLine).Bind(id).Bind(owner);
        if (int code = Done(s)) return code;
      }
      // Only an attempt this owner finished counts, and spaces its destination.
      if (!end.attempted || m_api->changes(m_db) != 1) return 0;
      if (end.spacingMs > 0) {
        CStatement space(m_api, m_db, outbox_sql::kSpaceDestination);
        space.Bind(end.destination).Bind(end.at).Bind(end.spacingMs);
        if (int code = Done(space)) return code;
      }
      CStatement count(m_api, m_db, outbox_sql::kCountDelivery);
      count.Bind(end.channel).Bind(std::string(AttemptResult(end.state))).Bind(DurationBucket(end.durationUs));
      count.Bind(end.durationUs);
      return Done(count);
    });
  }

  int ExpireLease(long long id, const std::string& owner) override {
    return Write(kLeaseWrite, [&] {
      CStatement s(m_api, m_db, outbox_sql::kExpireLease);
      s.Bind(id).Bind(owner);
      return Done(s);
    });
  }

  // An empty state lists all items. Rows are appended to *items without clearing it, and those
  // read before a failure stay there.
  int List(const std::string& state, std::vector<OutboxItem>* items) override {
    CStatement s(m_api, m_db, state.empty() ? outbox_sql::kListAll : outbox_sql::kListState);
    if (!state.empty()) s.Bind(state);
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) items->push_back(ReadItem(s));
    return rc == SQLITE_DONE ? 0 : Failed(rc);
  }

  int Retry(long long id, long long now, long long expires, const std::string& historyLine) override {
    return Write([&] {
      CStatement s(m_api, m_db, outbox_sql::kRetry);
      s.Bind(now).Bind(expires).Bind(historyLine).Bind(id);
      if (int code = Done(s)) return code;
      // No changed row means no item matched. The non-zero code also makes Write roll back.
      return m_api->changes(m_db) == 1 ? 0 : ORV_OUTBOX_NOT_FOUND;
    });
  }

  int RetryDead(long long now, long long expires, const std::string& historyLine, int* retried) override {
    return Write([&] {
      CStatement s(m_api, m_db, outbox_sql::kRetryDead);
      s.Bind(now).Bind(expires).Bind(historyLine).Bind(static_cast<long long>(ORV_OUTBOX_CANCELLED));
      if (int code = Done(s)) return code;
      *retried = m_api->changes(m_db);
      return 0;
    });
  }

  int Cancel(long long id, long long now, const std::string& historyLine) override {
    return Write([&] {
      CStatement s(m_api, m_db, outbox_sql::kCancel);
      s.Bind(static_cast<long long>(ORV_OUTBOX_CANCELLED)).Bind(std::string(CancelledText())).Bind(now);
      s.Bind(historyLine).Bind(id);
      if (int code = Done(s)) return code;
      return m_api->changes(m_db) == 1 ? 0 : ORV_OUTBOX_NOT_FOUND;
    });
  }

  int RenewLease(long long id, const std::string& owner, long long until) override {
    return Write(kLeaseWrite, [&] {
      CStatement s(m_api, m_db, outbox_sql::kRenewLease);
      s.Bind(until).Bind(id).Bind(owner);
      if (int code = Done(s)) return code;
      return m_api->changes(m_db) == 1 ? 0 : ORV_OUTBOX_NOT_FOUND;
    });
  }

  int Purge(const std::string& state, long long before, int* removed) override {
    return Write([&] {
      CStatement s(m_api, m_db, outbox_sql::kPurge);
      s.Bind(state).Bind(before);
      if (int code = Done(s)) return code;
      *removed = m_api->changes(m_db);
      return Exec(outbox_sql::kPurgeKeys);
    });
  }

  int Counts(OutboxCounts* counts) override {
    *counts = OutboxCounts();
    {
      CStatement s(m_api, m_db, outbox_sql::kCountStates);
      int rc;
      while ((rc = s.Step()) == SQLITE_ROW) CountState(s.Text(0), s.Int(1), counts);
      if (rc != SQLITE_DONE) return Failed(rc);
    }
    if (int code = QueryInt(outbox_sql::kOldestQueued, &counts->oldestQueuedCreated)) return code;
    CStatement s(m_api, m_db, outbox_sql::kDeliveryCounts);
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW)
      counts->deliveries.push_back({s.Text(0), s.Text(1), static_cast<int>(s.Int(2)), s.Int(3), s.Int(4)});
    return rc == SQLITE_DONE ? 0 : Failed(rc);
  }

 private:
  int AddInTransaction(OutboxItem* item) {
    if (!item->key.empty()) {
      CStatement find(m_api, m_db, outbox_sql::kFindKey);
      find.Bind(item->key);
      const int rc = find.Step();
      if (rc == SQLITE_ROW) {
        item->id = find.Int(0);
        item->existed = true;
        return 0;
      }
      if (rc != SQLITE_DONE) return Failed(rc);
    }
    {
      CStatement s(m_api, m_db, outbox_sql::kInsert);
      s.Bind(item->created).Bind(item->channel).Bind(item->destination).Bind(item->payload).Bind(item->messageId);
      s.Bind(item->nextAttempt).Bind(item->expires).Bind(item->history);
      const int rc = s.Step();
      if (rc != SQLITE_ROW) return Failed(rc);
      item->id = s.Int(0);
      item->state = "queued";
    }
    if (item->key.empty()) return 0;
    CStatement key(m_api, m_db, outbox_sql::kInsertKey);
    key.Bind(item->key).Bind(item->id);
    return Done(key);
  }

  int ClaimInTransaction(long long now, const std::string& owner, long long leaseUntil, OutboxItem* item,
                         bool* found) {
    {
      // The inner block finalises pick before the lease is written and committed.
      CStatement pick(m_api, m_db, ORV_OUTBOX_DUE_ITEM);
      pick.Bind(now);
      const int rc = pick.Step();
      // Nothing is due: this is success with *found still false.
      if (rc == SQLITE_DONE) return 0;
      if (rc != SQLITE_ROW) return Failed(rc);
      *item = ReadItem(pick);
    }
    // Built before the item is changed below, so the line is made from the state and lease as they
    // were picked.
    const std::string line = LeaseHistoryLine(*item, now, owner);
    CStatement lease(m_api, m_db, outbox_sql::kLease);
    lease.Bind(owner).Bind(leaseUntil).Bind(line).Bind(item->id);
    if (int code = Done(lease)) return code;
    // Brings the caller's copy up to date without reading the row again.
    item->history += line;
    item->state = "delivering";
    item->leaseOwner = owner;
    item->leaseUntil = leaseUntil;
    *found = true;
    return 0;
  }

  // Every write takes the write lock first (BEGIN IMMEDIATE), where the busy time-out
  // applies: a statement that read first and then found the file changed by another
  // writer would fail at once instead of waiting.
  template <class Body>
  int Write(Body&& body) {
    return Write(kSubmitWrite, std::forward<Body>(body));
  }
  // Only what loses a notification when lost must reach the disk before the call returns
  // (submits, retries, cancels: synchronous=FULL). A lost lease or attempt end comes
  // back after a power failure as an item delivered once more, which at-least-once
  // delivery allows: those commit with synchronous=NORMAL, which WAL keeps consistent
  // and writes out with the next full commit or checkpoint.
  template <class Body>
  int Write(bool durable, Body&& body) {
    if (durable != m_durable) {
      if (int code = Exec(durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL")) return code;
      m_durable = durable;
    }
    if (int code = Exec("BEGIN IMMEDIATE")) return code;
    int code = body();
    if (code == 0) code = Exec("COMMIT");
    if (code != 0) {
      const std::string error = m_error;
      m_api->exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
      m_error = error;
    }
    return code;
  }

  int Done(CStatement& s) {
    const int rc = s.Step();
    return rc == SQLITE_DONE ? 0 : Failed(rc);
  }
  int Exec(const char* sql) {
    const int rc = m_api->exec(m_db, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? 0 : Failed(rc);
  }
  int QueryInt(const char* sql, long long* value) {
    CStatement s(m_api, m_db, sql);
    const int rc = s.Step();
    if (rc != SQLITE_ROW) return Failed(rc);
    *value = s.Int(0);
    return 0;
  }
  int QueryText(const char* sql, std::string* value) {
    CStatement s(m_api, m_db, sql);
    const int rc = s.Step();
    if (rc != SQLITE_ROW) return Failed(rc);
    *value = s.Text(0);
    return 0;
  }
  // Call it straight after the failing call, since errmsg and extended_errcode describe the
  // connection's latest one. A non-zero code replaces the mapping by CodeOf; without a connection
  // only rc is known.
  int Failed(int rc, int code = 0) {
    m_error = m_db != nullptr ? m_api->errmsg(m_db) : "sqlite error " + std::to_string(rc);
    const int extended = m_db != nullptr ? m_api->extended_errcode(m_db) : rc;
    return code != 0 ? code : CodeOf(extended != 0 ? extended : rc);
  }

  // SQLite's own busy time-out sleeps in growing steps up to 100 ms, so a worker that
  // waits loses the lock again and again to one that commits every few milliseconds.
  // Short random sleeps give waiters a fair chance within the same bound.
  static int OnBusy(void* self, int count) {
    auto* store = static_cast<CSqliteOutboxStore*>(self);
    const auto now = std::chrono::steady_clock::now();
    // SQLite counts the calls made for one lock wait from 0, so 0 starts the clock anew.
    if (count == 0) store->m_busySince = now;
    // Returning 0 ends the wait: the statement fails with SQLITE_BUSY, which CodeOf turns into
    // ORV_OUTBOX_STORE_BUSY.
    if (now - store->m_busySince > std::chrono::milliseconds(kBusyTimeoutMs)) return 0;
    // A remainder of 0 sleeps 500 microseconds, one of 2999 sleeps 3499.
    std::this_thread::sleep_for(std::chrono::microseconds(500 + RandomNext() % 3000));
    return 1;
  }

  const SqliteApi* m_api;
  sqlite3* m_db = nullptr;
  std::chrono::steady_clock::time_point m_busySince;
  bool m_durable = true;  // synchronous=FULL is set in Open
  static constexpr bool kSubmitWrite = true, kLeaseWrite = false;
};

}  // namespace

int OpenSqliteOutboxStore(const std::string& path, std::unique_ptr<COutboxStore>* store, std::string* error) {
  const SqliteApi* api = LoadSqlite(error);
  if (api == nullptr) return ORV_OUTBOX_NO_DRIVER;
  // Processes that make a new file at the same moment can meet in a lock upgrade
  // (switching to WAL needs the file to themselves), where SQLite answers busy at once
  // rather than wait (a wait could deadlock): the whole set-up is tried again, bounded.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (;;) {
    auto sqlite = std::make_unique<CSqliteOutboxStore>(api);
    const int code = sqlite->Open(path);
    if (code == 0) {
      *store = std::move(sqlite);
      return 0;
    }
    if (code != ORV_OUTBOX_STORE_BUSY || std::chrono::steady_clock::now() > until) {
      *error = path + ": " + sqlite->LastError();
      return code;
    }
    sqlite.reset();
    std::this_thread::sleep_for(std::chrono::microseconds(1000 + RandomNext() % 4000));
  }
}

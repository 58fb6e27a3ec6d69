// The PostgreSQL backend (libpq, loaded on first use): one table shared by the workers of
// many hosts. A claim picks its item with SELECT ... FOR UPDATE SKIP LOCKED and leases it
// in the same transaction, so two workers never take one item and none waits for
// another's lock. Every statement is sent with its parameters apart (PQexecParams).
#include <poll.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "orvnotify/orvnotify_outbox.h"
#include "source/outbox/OutboxSql.hpp"
#include "source/outbox/OutboxStore.hpp"
#include "source/platform/PostgresLibrary.hpp"

namespace {

// Seconds to wait for the server when the URI does not say (libpq waits forever).
const char kConnectTimeout[] = "10";

// Made once per database, under an advisory lock so that workers starting together do
// not race to create it.
const char kSchema[] =
    "SET client_min_messages = warning;"  // no notices for what exists already
    "BEGIN;"
    "SELECT pg_advisory_xact_lock(1330795087);"
    "CREATE TABLE IF NOT EXISTS items ("
    " id BIGSERIAL PRIMARY KEY,"
    " created BIGINT NOT NULL, channel TEXT NOT NULL, destination TEXT NOT NULL, payload TEXT NOT NULL,"
    " message_id TEXT NOT NULL DEFAULT '', state TEXT NOT NULL DEFAULT 'queued',"
    " attempts INTEGER NOT NULL DEFAULT 0, next_attempt BIGINT NOT NULL, expires BIGINT NOT NULL,"
    " last_code INTEGER NOT NULL DEFAULT 0, last_text TEXT NOT NULL DEFAULT '',"
    " lease_owner TEXT NOT NULL DEFAULT '', lease_until BIGINT NOT NULL DEFAULT 0,"
    " finished BIGINT NOT NULL DEFAULT 0, history TEXT NOT NULL DEFAULT '');"
    // Indexes of all items by state or destination led the planners to read every due
    // item for each claim; the partial indexes of the open items replace them.
    "DROP INDEX IF EXISTS items_due;"
    "DROP INDEX IF EXISTS items_destination;"
    "CREATE TABLE IF NOT EXISTS item_keys (key TEXT PRIMARY KEY, item_id BIGINT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS delivery_stats (channel TEXT NOT NULL, result TEXT NOT NULL,"
    " bucket INTEGER NOT NULL, count BIGINT NOT NULL, sum_us BIGINT NOT NULL,"
    " PRIMARY KEY (channel, result, bucket));" ORV_OUTBOX_SPACING_TABLE ORV_OUTBOX_OPEN_INDEXES
    "COMMIT;";

// Submits with one key wait for each other (a transaction-scoped lock on the key's hash),
// so that the second finds the first one's item instead of failing on the unique key.
// The channel of the wake-ups: sent in the transaction that made items due, so that a
// listener hears of them once they are visible (NOTIFY is delivered at commit).
const char kNotify[] = "SELECT pg_notify('orvnotify_outbox', '')";
const char kListen[] = "LISTEN orvnotify_outbox";

// Only what loses a notification when lost waits for the disk at commit (submits,
// retries). A lost lease or attempt end comes back after a crash as an item delivered
// once more, which at-least-once delivery allows: those commit without waiting for the
// WAL flush (the database stays consistent; the last commits may be undone).
const char kLeaseCommit[] = "SET LOCAL synchronous_commit TO OFF";

// A batch this large changes the numbers the planner goes by (ANALYZE after it).
const size_t kAnalyzeAfter = 1000;

const char kLockKey[] = "SELECT pg_advisory_xact_lock(1330795088, hashtext($1))";

// SQLSTATE classes and codes (PostgreSQL appendix A) as outbox codes.
int CodeOf(const std::string& state) {
  const std::string cls = state.substr(0, 2);
  if (state == "55P03" || state == "40001" || state == "40P01" || state == "57014") return ORV_OUTBOX_STORE_BUSY;
  if (cls == "08" || cls == "28" || cls == "53" || cls == "57" || state == "3D000") return ORV_OUTBOX_STORE_OPEN;
  // A table named items that is not ours, or damaged data.
  if (state == "42703" || state == "42804" || cls == "XX") return ORV_OUTBOX_STORE_CORRUPT;
  return ORV_OUTBOX_STORE_FAILED;
}

// One result, cleared at the end of its scope.
class CResult {
 public:
  CResult(const PostgresApi* api, PGresult* result) : m_api(api), m_result(result) {}
  ~CResult() {
    if (m_result != nullptr) m_api->clear(m_result);
  }
  CResult(const CResult&) = delete;
  CResult& operator=(const CResult&) = delete;
  PGresult* Get() const { return m_result; }
  int Rows() const { return m_api->ntuples(m_result); }
  std::string Text(int row, int column) const {
    return std::string(m_api->getvalue(m_result, row, column),
                       static_cast<size_t>(m_api->getlength(m_result, row, column)));
  }
  long long Int(int row, int column) const { return std::strtoll(m_api->getvalue(m_result, row, column), nullptr, 10); }

 private:
  const PostgresApi* m_api;
  PGresult* m_result;
};

OutboxItem ReadItem(const CResult& r, int row) {
  using namespace outbox_sql;
  OutboxItem item;
  item.id = r.Int(row, kId);
  item.created = r.Int(row, kCreated);
  item.channel = r.Text(row, kChannel);
  item.destination = r.Text(row, kDestination);
  item.payload = r.Text(row, kPayload);
  item.messageId = r.Text(row, kMessageId);
  item.state = r.Text(row, kState);
  item.attempts = static_cast<int>(r.Int(row, kAttempts));
  item.nextAttempt = r.Int(row, kNextAttempt);
  item.expires = r.Int(row, kExpires);
  item.lastCode = static_cast<int>(r.Int(row, kLastCode));
  item.lastText = r.Text(row, kLastText);
  item.leaseOwner = r.Text(row, kLeaseOwner);
  item.leaseUntil = r.Int(row, kLeaseUntil);
  item.finished = r.Int(row, kFinished);
  item.history = r.Text(row, kHistory);
  return item;
}

// Parameters as texts, the form the server converts to each column's type.
class CParams {
 public:
  CParams& Add(const std::string& text) {
    m_values.push_back(text);
    return *this;
  }
  CParams& Add(long long number) { return Add(std::to_string(number)); }
  std::vector<const char*> Pointers() const {
    std::vector<const char*> p;
    for (const std::string& v : m_values) p.push_back(v.c_str());
    return p;
  }
  int Count() const { return static_cast<int>(m_values.size()); }

 private:
  std::vector<std::string> m_values;
};

class CPostgresOutboxStore : public COutboxStore {
 public:
  explicit CPostgresOutboxStore(const PostgresApi* api) : m_api(api) {}
  ~CPostgresOutboxStore() override {
    if (m_conn != nullptr) m_api->finish(m_conn);
  }
  CPostgresOutboxStore(const CPostgresOutboxStore&) = delete;
  CPostgresOutboxStore& operator=(const CPostgresOutboxStore&) = delete;

  int Open(const std::string& uri) {
    // connect_timeout first: a value in the URI (expanded from dbname) overrides it.
    const char* const keywords[] = {"connect_timeout", "dbname", nullptr};
    const char* const values[] = {kConnectTimeout, uri.c_str(), nullptr};
    m_conn = m_api->connectdbParams(keywords, values, 1);
    if (m_conn == nullptr) return m_error = "out of memory", ORV_OUTBOX_NO_MEMORY;
    if (m_api->status(m_conn) != CONNECTION_OK) {
      m_error = m_api->errorMessage(m_conn);
      return ORV_OUTBOX_STORE_OPEN;
    }
    // A table of another program by the same name fails here (its columns are not ours)
    // or in the probe below, rather than later.
    CResult schema(m_api, m_api->exec(m_conn, kSchema));
    if (int code = Check(schema, PGRES_COMMAND_OK))
      return Rollback(), code == ORV_OUTBOX_STORE_CORRUPT ? ORV_OUTBOX_STORE_FOREIGN : code;
    CResult probe(m_api, Exec("SELECT " ORV_OUTBOX_COLUMNS " FROM items LIMIT 0", CParams()));
    const int code = Check(probe, PGRES_TUPLES_OK);
    return code == ORV_OUTBOX_STORE_CORRUPT ? ORV_OUTBOX_STORE_FOREIGN : code;
  }

  int AddAll(std::vector<OutboxItem>* items) override {
    const int code = InTransaction([&] {
      for (OutboxItem& item : *items)
        if (int added = AddInTransaction(&item)) return added;
      return Notify();
    });
    // Until autovacuum's next look the planner would take a large batch for a few rows
    // and read every open item for each claim instead of the oldest ones by index.
    if (code == 0 && items->size() >= kAnalyzeAfter) {
      const CResult analyzed(m_api, m_api->exec(m_conn, "ANALYZE items"));
    }
    return code;
  }

  int Claim(long long now, const std::string& owner, long long leaseUntil, OutboxItem* item, bool* found) override {
    *found = false;
    if (int code = Command("BEGIN", CParams())) return code;
    if (int code = Command(kLeaseCommit, CParams())) return Rollback(), code;
    int code = 0;
    {
      CResult pick(m_api, Exec(ORV_OUTBOX_DUE_ITEM " FOR UPDATE SKIP LOCKED", CParams().Add(now)));
      code = Check(pick, PGRES_TUPLES_OK);
      if (code == 0 && pick.Rows() == 1) {
        *item = ReadItem(pick, 0);
        *found = true;
      }
    }
    if (code == 0 && *found) {
      const std::string line = LeaseHistoryLine(*item, now, owner);
      code = Command(outbox_sql::kLease, CParams().Add(owner).Add(leaseUntil).Add(line).Add(item->id));
      item->history += line;
      item->state = "delivering";
      item->leaseOwner = owner;
      item->leaseUntil = leaseUntil;
    }
    if (code == 0) code = Command("COMMIT", CParams());
    if (code != 0) {
      Rollback();
      *found = false;
    }
    return code;
  }

  int Finish(long long id, const std::string& owner, const OutboxAttemptEnd& end) override {
    return InTransaction([&] {
      if (int code = Command(kLeaseCommit, CParams())) return code;
      CParams p;
      p.Add(end.state).Add(end.attempted ? 1 : 0).Add(end.nextAttempt).Add(end.code).Add(end.text);
      p.Add(end.state == "queued" ? 0 : end.at).Add(end.historyLine).Add(id).Add(owner);
      int changed = 0;
      if (int code = Command(outbox_sql::kFinish, p, &changed)) return code;
      // Only an attempt this owner finished counts, and spaces its destination.
      if (!end.attempted || changed != 1) return 0;
      if (end.spacingMs > 0)
        if (int code = Command(outbox_sql::kSpaceDestination,
                               CParams().Add(end.destination).Add(end.at).Add(end.spacingMs)))
          return code;
      CParams count;
      count.Add(end.channel).Add(AttemptResult(end.state)).Add(DurationBucket(end.durationUs)).Add(end.durationUs);
      return Command(outbox_sql::kCountDelivery, count);
    });
  }

  int ExpireLease(long long id, const std::string& owner) override {
    return Command(outbox_sql::kExpireLease, CParams().Add(id).Add(owner));
  }

  int List(const std::string& state, std::vector<OutboxItem>* items) override {
    CParams p;
    if (!state.empty()) p.Add(state);
    CResult r(m_api, Exec(state.empty() ? outbox_sql::kListAll : outbox_sql::kListState, p));
    if (int code = Check(r, PGRES_TUPLES_OK)) return code;
    for (int row = 0; row < r.Rows(); ++row) items->push_back(ReadItem(r, row));
    return 0;
  }

  int Retry(long long id, long long now, long long expires, const std::string& historyLine) override {
    return InTransaction([&] {
      int changed = 0;
      if (int code = Command(outbox_sql::kRetry, CParams().Add(now).Add(expires).Add(historyLine).Add(id), &changed))
        return code;
      return changed == 1 ? Notify() : ORV_OUTBOX_NOT_FOUND;
    });
  }

  int RetryDead(long long now, long long expires, const std::string& historyLine, int* retried) override {
    return InTransaction([&] {
      CParams p;
      p.Add(now).Add(expires).Add(historyLine).Add(static_cast<long long>(ORV_OUTBOX_CANCELLED));
      if (int code = Command(outbox_sql::kRetryDead, p, retried)) return code;
      return Notify();
    });
  }

  int Listen() override {
    CResult r(m_api, m_api->exec(m_conn, kListen));
    return Check(r, PGRES_COMMAND_OK);
  }

  int WaitForNotice(int timeoutMs, bool* noticed) override {
    *noticed = false;
    pollfd p{m_api->socket(m_conn), POLLIN, 0};
    if (p.fd < 0) return m_error = m_api->errorMessage(m_conn), ORV_OUTBOX_STORE_OPEN;
    if (::poll(&p, 1, timeoutMs) < 0 && errno != EINTR) return m_error = "poll failed", ORV_OUTBOX_STORE_FAILED;
    if (m_api->consumeInput(m_conn) != 1) return m_error = m_api->errorMessage(m_conn), ORV_OUTBOX_STORE_OPEN;
    while (PGnotify* notice = m_api->notifies(m_conn)) {
      *noticed = true;
      m_api->freemem(notice);
    }
    return 0;
  }

  int Cancel(long long id, long long now, const std::string& historyLine) override {
    int changed = 0;
    CParams p;
    p.Add(static_cast<long long>(ORV_OUTBOX_CANCELLED)).Add(CancelledText()).Add(now).Add(historyLine).Add(id);
    if (int code = Command(outbox_sql::kCancel, p, &changed)) return code;
    return changed == 1 ? 0 : ORV_OUTBOX_NOT_FOUND;
  }

  int RenewLease(long long id, const std::string& owner, long long until) override {
    int changed = 0;
    if (int code = Command(outbox_sql::kRenewLease, CParams().Add(until).Add(id).Add(owner), &changed)) return code;
    return changed == 1 ? 0 : ORV_OUTBOX_NOT_FOUND;
  }

  int Purge(const std::string& state, long long before, int* removed) override {
    return InTransaction([&] {
      if (int code = Command(outbox_sql::kPurge, CParams().Add(state).Add(before), removed)) return code;
      return Command(outbox_sql::kPurgeKeys, CParams());
    });
  }

  int Counts(OutboxCounts* counts) override {
    *counts = OutboxCounts();
    CResult states(m_api, Exec(outbox_sql::kCountStates, CParams()));
    if (int code = Check(states, PGRES_TUPLES_OK)) return code;
    for (int row = 0; row < states.Rows(); ++row) CountState(states.Text(row, 0), states.Int(row, 1), counts);
    CResult oldest(m_api, Exec(outbox_sql::kOldestQueued, CParams()));
    if (int code = Check(oldest, PGRES_TUPLES_OK)) return code;
    counts->oldestQueuedCreated = oldest.Int(0, 0);
    CResult r(m_api, Exec(outbox_sql::kDeliveryCounts, CParams()));
    if (int code = Check(r, PGRES_TUPLES_OK)) return code;
    for (int row = 0; row < r.Rows(); ++row)
      counts->deliveries.push_back(
          {r.Text(row, 0), r.Text(row, 1), static_cast<int>(r.Int(row, 2)), r.Int(row, 3), r.Int(row, 4)});
    return 0;
  }

 private:
  int AddInTransaction(OutboxItem* item) {
    if (!item->key.empty()) {
      CResult lock(m_api, Exec(kLockKey, CParams().Add(item->key)));
      if (int code = Check(lock, PGRES_TUPLES_OK)) return code;
      CResult find(m_api, Exec(outbox_sql::kFindKey, CParams().Add(item->key)));
      if (int code = Check(find, PGRES_TUPLES_OK)) return code;
      if (find.Rows() == 1) {
        item->id = find.Int(0, 0);
        item->existed = true;
        return 0;
      }
    }
    CParams p;
    p.Add(item->created).Add(item->channel).Add(item->destination).Add(item->payload).Add(item->messageId);
    p.Add(item->nextAttempt).Add(item->expires).Add(item->history);
    CResult r(m_api, Exec(outbox_sql::kInsert, p));
    if (int code = Check(r, PGRES_TUPLES_OK)) return code;
    item->id = r.Int(0, 0);
    item->state = "queued";
    if (item->key.empty()) return 0;
    return Command(outbox_sql::kInsertKey, CParams().Add(item->key).Add(item->id));
  }

  int Notify() {
    CResult r(m_api, Exec(kNotify, CParams()));
    return Check(r, PGRES_TUPLES_OK);
  }

  // Runs body between BEGIN and COMMIT; a failure rolls back and keeps its reason.
  template <class Body>
  int InTransaction(Body&& body) {
    if (int code = Command("BEGIN", CParams())) return code;
    int code = body();
    if (code == 0) code = Command("COMMIT", CParams());
    if (code != 0) {
      const std::string error = m_error;
      Rollback();
      m_error = error;
    }
    return code;
  }

  PGresult* Exec(const char* sql, const CParams& params) {
    const std::vector<const char*> values = params.Pointers();
    return m_api->execParams(m_conn, sql, params.Count(), nullptr, values.empty() ? nullptr : values.data(), nullptr,
                             nullptr, 0);
  }
  // A statement without rows; *changed (may be null) the number of rows it touched.
  int Command(const char* sql, const CParams& params, int* changed = nullptr) {
    CResult r(m_api, Exec(sql, params));
    if (int code = Check(r, PGRES_COMMAND_OK)) return code;
    if (changed != nullptr) *changed = static_cast<int>(std::strtol(m_api->cmdTuples(r.Get()), nullptr, 10));
    return 0;
  }
  int Check(const CResult& r, ExecStatusType expected) {
    if (r.Get() != nullptr && m_api->resultStatus(r.Get()) == expected) return 0;
    if (r.Get() == nullptr) {
      m_error = m_api->errorMessage(m_conn);
      return ORV_OUTBOX_STORE_OPEN;
    }
    m_error = m_api->resultErrorMessage(r.Get());
    const char* state = m_api->resultErrorField(r.Get(), PG_DIAG_SQLSTATE);
    return CodeOf(state != nullptr ? state : "");
  }
  void Rollback() {
    CResult r(m_api, m_api->exec(m_conn, "ROLLBACK"));
  }

  const PostgresApi* m_api;
  PGconn* m_conn = nullptr;
};

}  // namespace

int OpenPostgresOutboxStore(const std::string& uri, std::unique_ptr<COutboxStore>* store, std::string* error) {
  const PostgresApi* api = LoadPostgres(error);
  if (api == nullptr) return ORV_OUTBOX_NO_DRIVER;
  auto postgres = std::make_unique<CPostgresOutboxStore>(api);
  if (int code = postgres->Open(uri)) {
    // The URI may hold a password: name the server by its error only.
    *error = "PostgreSQL: " + postgres->LastError();
    return code;
  }
  *store = std::move(postgres);
  return 0;
}

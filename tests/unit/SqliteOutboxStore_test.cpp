// The SQLite store: claims in order per destination, leases that run out are taken
// over and noted, retry and purge, a destination's rate spacing kept after its queue
// emptied (and its table added to an outbox of the version before), a damaged or locked file answered with its code, and two workers on one file
// never holding one item twice.
// labels: concurrency
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "orvnotify/orvnotify_outbox.h"
#include "source/outbox/OutboxStore.hpp"
#include "source/platform/SqliteLibrary.hpp"
#include "support/OutboxStoreScenarios.hpp"
#include "support/TestEnv.hpp"

namespace {

// A failed open is only recorded here, and the caller gets a null pointer back, so each test
// asserts the store before it dereferences it.
std::unique_ptr<COutboxStore> Open(const std::string& path) {
  std::unique_ptr<COutboxStore> store;
  std::string error;
  EXPECT_EQ(OpenSqliteOutboxStore(path, &store, &error), 0) << error;
  return store;
}

TEST(SqliteOutboxStore, ClaimsTheOldestDueItemOfEachDestinationInTurn) {
  orvtest::TempDir dir;
  // The store is declared after the directory and so is destroyed before it.
  auto store = Open(dir.File("outbox.db"));
  ASSERT_TRUE(store);
  orvtest::ClaimsTheOldestDueItemOfEachDestinationInTurn(*store);
}

TEST(SqliteOutboxStore, ALeaseThatRanOutIsTakenOverAndNoted) {
  orvtest::TempDir dir;
  auto store = Open(dir.File("outbox.db"));
  ASSERT_TRUE(store);
  orvtest::ALeaseThatRanOutIsTakenOverAndNoted(*store);
}

TEST(SqliteOutboxStore, RetryAndPurge) {
  orvtest::TempDir dir;
  auto store = Open(dir.File("outbox.db"));
  ASSERT_TRUE(store);
  orvtest::RetryAndPurge(*store);
}

TEST(SqliteOutboxStore, KeysAndBatches) {
  orvtest::TempDir dir;
  auto store = Open(dir.File("outbox.db"));
  ASSERT_TRUE(store);
  orvtest::KeysAndBatches(*store);
}

TEST(SqliteOutboxStore, CancelRetryDeadRenewAndCount) {
  orvtest::TempDir dir;
  auto store = Open(dir.File("outbox.db"));
  ASSERT_TRUE(store);
  orvtest::CancelRetryDeadRenewAndCount(*store);
}

TEST(SqliteOutboxStore, ASpacingHoldsBackTheDestinationsNextItem) {
  orvtest::TempDir dir;
  auto store = Open(dir.File("outbox.db"));
  ASSERT_TRUE(store);
  orvtest::ASpacingHoldsBackTheDestinationsNextItem(*store);
}

TEST(SqliteOutboxStore, AnItemAddedAfterTheQueueEmptiedIsSpaced) {
  orvtest::TempDir dir;
  orvtest::AnItemAddedAfterTheQueueEmptiedIsSpaced(dir.File("outbox.db"));
}

TEST(SqliteOutboxStore, AnOutboxWithoutTheSpacingTableGainsItWhenOpened) {
  orvtest::TempDir dir;
  OutboxItem item;
  item.channel = "web";
  item.destination = "a";
  item.payload = "{}";
  item.expires = 1000000;
  {
    auto store = Open(dir.File("outbox.db"));
    ASSERT_TRUE(store);
    ASSERT_EQ(store->Add(&item), 0) << store->LastError();
  }
  // The file as the version before destination spacing left it.
  std::string error;
  const SqliteApi* api = LoadSqlite(&error);
  ASSERT_NE(api, nullptr) << error;
  sqlite3* db = nullptr;
  ASSERT_EQ(api->open_v2(dir.File("outbox.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  ASSERT_EQ(api->exec(db, "DROP TABLE destination_spacing", nullptr, nullptr, nullptr), SQLITE_OK);
  api->close_v2(db);
  auto store = Open(dir.File("outbox.db"));
  ASSERT_TRUE(store);
  OutboxItem claimed;
  bool found = false;
  ASSERT_EQ(store->Claim(100, "w1", 1000, &claimed, &found), 0) << store->LastError();
  ASSERT_TRUE(found);
  EXPECT_EQ(claimed.id, item.id);
}

TEST(SqliteOutboxStore, ADamagedOrForeignFileIsRefusedWithItsCode) {
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("garbage.db"), std::string(8192, 'x'));
  // A database of another program: a table of its own and no outbox mark.
  std::string error;
  const SqliteApi* api = LoadSqlite(&error);
  ASSERT_NE(api, nullptr) << error;
  sqlite3* db = nullptr;
  ASSERT_EQ(api->open_v2(dir.File("foreign.db").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
            SQLITE_OK);
  ASSERT_EQ(api->exec(db, "PRAGMA application_id=7; CREATE TABLE t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
  api->close_v2(db);
  // Another program's database without a mark: tables of its own, one of them "items".
  ASSERT_EQ(api->open_v2(dir.File("other.db").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
            SQLITE_OK);
  ASSERT_EQ(api->exec(db, "CREATE TABLE items(name TEXT); INSERT INTO items VALUES ('kept')", nullptr, nullptr,
                      nullptr),
            SQLITE_OK);
  api->close_v2(db);
  const std::string before = orvtest::ReadFile(dir.File("other.db"));
  struct Case {
    std::string path;
    int code;
  } const kCases[] = {
      {dir.File("garbage.db"), ORV_OUTBOX_STORE_CORRUPT},
      {dir.File("foreign.db"), ORV_OUTBOX_STORE_FOREIGN},
      {dir.File("other.db"), ORV_OUTBOX_STORE_FOREIGN},
      {dir.File("no/such/dir/outbox.db"), ORV_OUTBOX_STORE_OPEN},
  };
  for (const Case& c : kCases) {
    std::unique_ptr<COutboxStore> store;
    EXPECT_EQ(OpenSqliteOutboxStore(c.path, &store, &error), c.code) << c.path;
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(store);
  }
  // Refused as it was: the same bytes, and no journal beside it.
  EXPECT_EQ(orvtest::ReadFile(dir.File("other.db")), before);
  EXPECT_EQ(::access(dir.File("other.db-wal").c_str(), F_OK), -1);
}

TEST(SqliteOutboxStore, ALockedDatabaseAnswersBusy) {
  orvtest::TempDir dir;
  auto store = Open(dir.File("outbox.db"));
  ASSERT_TRUE(store);
  std::string error;
  const SqliteApi* api = LoadSqlite(&error);
  sqlite3* db = nullptr;
  ASSERT_EQ(api->open_v2(dir.File("outbox.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // EXCLUSIVE takes the lock at once instead of at the first write, and holds it until the
  // ROLLBACK below. The store was opened earlier, so it is Add that meets the lock.
  ASSERT_EQ(api->exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  OutboxItem item;
  item.channel = "web";
  item.destination = "a";
  item.payload = "{}";
  EXPECT_EQ(store->Add(&item), ORV_OUTBOX_STORE_BUSY);
  EXPECT_NE(store->LastError().find("locked"), std::string::npos) << store->LastError();
  api->exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  api->close_v2(db);
  // The same store and item work once the lock is gone: a busy answer is temporary and does not
  // spoil the open store.
  EXPECT_EQ(store->Add(&item), 0) << store->LastError();
}

TEST(SqliteOutboxStore, TwoWorkersNeverHoldOneItemTwice) {
  orvtest::TempDir dir;
  // Each call of the lambda opens another store on the same path, so the stores have only the
  // database file in common.
  orvtest::WorkersNeverHoldOneItemTwice([&] { return Open(dir.File("outbox.db")); }, 2, 1000);
}

}  // namespace

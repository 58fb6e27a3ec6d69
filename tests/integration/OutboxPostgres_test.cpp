// The PostgreSQL store against a private cluster: the scenarios every store passes, three
// worker processes delivering the same 1,000 web notifications exactly once, idle
// workers woken by LISTEN/NOTIFY, and an unreachable server or a foreign table answered
// with their codes.
// peers: postgresql apache2
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <thread>

#include "orvnotify/orvnotify.h"
#include "source/outbox/OutboxStore.hpp"
#include "source/outbox/OutboxRunner.hpp"
#include "source/outbox/OutboxWorker.hpp"
#include "support/HttpSink.hpp"
#include "support/MailCheck.hpp"
#include "support/OutboxStoreScenarios.hpp"
#include "support/TestEnv.hpp"

namespace {

using orvtest::PeerValue;

// A database of its own for each test, so that each starts with an empty outbox.
class OutboxPostgres : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter separates the tests of one process and the pid separates processes running at
    // once against the same cluster, as in outbox_4321_1 and outbox_4321_2.
    static int count = 0;
    m_database = "outbox_" + std::to_string(::getpid()) + "_" + std::to_string(++count);
    ASSERT_EQ(Psql("CREATE DATABASE " + m_database), 0);
    m_uri = "postgresql://postgres@127.0.0.1:" + PeerValue("postgresql", "port") + "/" + m_database;
  }
  // FORCE ends sessions that are still connected, which would otherwise make the DROP fail.
  // TearDown also runs when SetUp has failed, so IF EXISTS covers a database that was not created.
  void TearDown() override { Psql("DROP DATABASE IF EXISTS " + m_database + " WITH (FORCE)"); }

  // The statement is put between single quotes for the shell and so must not contain one itself.
  // Without a second argument it runs in the cluster's default database, as creating and dropping
  // a database requires a connection to another one. All output is discarded and just the exit
  // status comes back.
  static int Psql(const std::string& sql, const std::string& uri = PeerValue("postgresql", "uri")) {
    return orvtest::RunCommand(PeerValue("postgresql", "psql") + " '" + uri + "' -qtAc '" + sql + "' >/dev/null 2>&1");
  }
  // Each call opens a further store on the same database. After a failed open the pointer is null,
  // hence the ASSERT_TRUE in the tests.
  std::unique_ptr<COutboxStore> Open() const {
    std::unique_ptr<COutboxStore> store;
    std::string error;
    EXPECT_EQ(OpenOutboxStore(m_uri, &store, &error), 0) << error;
    return store;
  }

  std::string m_database, m_uri;
};

// This test and those after it hand an empty store to a shared scenario, which holds the actual
// checks. A changed expectation belongs there and not here.
TEST_F(OutboxPostgres, ClaimsTheOldestDueItemOfEachDestinationInTurn) {
  auto store = Open();
  ASSERT_TRUE(store);
  orvtest::ClaimsTheOldestDueItemOfEachDestinationInTurn(*store);
}

TEST_F(OutboxPostgres, ALeaseThatRanOutIsTakenOverAndNoted) {
  auto store = Open();
  ASSERT_TRUE(store);
  orvtest::ALeaseThatRanOutIsTakenOverAndNoted(*store);
}

TEST_F(OutboxPostgres, RetryAndPurge) {
  auto store = Open();
  ASSERT_TRUE(store);
  orvtest::RetryAndPurge(*store);
}

TEST_F(OutboxPostgres, KeysAndBatches) {
  auto store = Open();
  ASSERT_TRUE(store);
  orvtest::KeysAndBatches(*store);
}

TEST_F(OutboxPostgres, CancelRetryDeadRenewAndCount) {
  auto store = Open();
  ASSERT_TRUE(store);
  orvtest::CancelRetryDeadRenewAndCount(*store);
}

TEST_F(OutboxPostgres, ASpacingHoldsBackTheDestinationsNextItem) {
  auto store = Open();
  ASSERT_TRUE(store);
  orvtest::ASpacingHoldsBackTheDestinationsNextItem(*store);
}

// The scenario receives the address instead of an open store, so it can open the database itself.
TEST_F(OutboxPostgres, AnItemAddedAfterTheQueueEmptiedIsSpaced) { orvtest::AnItemAddedAfterTheQueueEmptiedIsSpaced(m_uri); }

TEST_F(OutboxPostgres, ThreeWorkersNeverHoldOneItemTwice) {
  // A function that opens a store is passed instead of one shared store, so the scenario can open
  // as many as it needs for 3 workers and 1,000 items.
  orvtest::WorkersNeverHoldOneItemTwice([&] { return Open(); }, 3, 1000);
}

TEST_F(OutboxPostgres, ThreeWorkerProcessesDeliverAThousandItemsExactlyOnce) {
  auto store = Open();
  ASSERT_TRUE(store);
  const std::string run = orvtest::UniqueToken("outbox-pg");
  const int kItems = 1000;
  const long long now = OutboxSystemClock();
  // One destination: the workers take turns in order, and none takes an item twice.
  for (int i = 0; i < kItems; ++i) {
    long long id = 0;
    std::string error;
    const std::string payload = R"({"url":"http://127.0.0.1:18080/index.html?)" + run + "-" +
                                std::to_string(i) + R"("})";
    ASSERT_EQ(SubmitNotification(*store, "web", payload, now, &id, &error), 0) << error;
  }
  std::vector<pid_t> workers;
  for (int w = 0; w < 3; ++w) {
    // Each child opens its own connection. Processes sharing the parent's would mix their messages
    // on one socket.
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The status starts as a failure, so a child that cannot open the store exits with 1 just
      // like one whose run fails.
      int status = 1;
      {
        std::unique_ptr<COutboxStore> s;
        std::string error;
        if (OpenOutboxStore(m_uri, &s, &error) == 0) {
          COutboxWorker worker(*s);
          int handled = 0;
          status = worker.RunOnce(100000, {}, &handled) == 0 ? 0 : 1;
        }
      }
      ::_exit(status);
    }
    workers.push_back(pid);
  }
  for (pid_t pid : workers) {
    int status = -1;
    // The wait does not block, so the limit of 240 seconds per worker can take effect. The lambda
    // fills status, which is read below once the worker has ended.
    bool ended = orvtest::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(240));
    // The comma joins both calls under the one condition: a worker that is late is killed and then
    // reaped.
    if (!ended) ::kill(pid, SIGKILL), ::waitpid(pid, &status, 0);
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<OutboxItem> done;
  ASSERT_EQ(store->List("done", &done), 0);
  EXPECT_EQ(static_cast<int>(done.size()), kItems);
  std::map<std::string, int> counts;
  const std::string log = orvtest::ReadFile(PeerValue("apache2", "access_log"));
  const std::regex token(run + "-[0-9]+");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), token); it != std::sregex_iterator(); ++it)
    ++counts[it->str()];
  // 1,000 different tokens mean that nothing was lost, and the count of 1 for each means that
  // nothing was sent twice.
  EXPECT_EQ(static_cast<int>(counts.size()), kItems);
  for (const auto& c : counts) EXPECT_EQ(c.second, 1) << c.first;
}

// The context pointer carries the caller's counter through the C interface. The state is checked
// here again, so an item in another state would not be counted even if the list passed it on.
int CountDone(void* context, const ORV_OutboxItem* item) {
  if (std::string(item->state) == "done") ++*static_cast<int*>(context);
  return 0;
}

TEST_F(OutboxPostgres, TheExportsUseTheDatabaseThatOrvnotifyOutboxNames) {
  ::setenv("ORVNOTIFY_OUTBOX", m_uri.c_str(), 1);
  long long id = 0;
  char error[256] = "";
  // The null store argument leaves the choice of database to the variable set above. The two calls
  // below do the same, so all three meet in this test's database.
  ASSERT_EQ(ORVOutboxSubmit(nullptr, "web", R"({"url":"http://127.0.0.1:18080/index.html"})", &id, error,
                            sizeof error),
            0)
      << error;
  int handled = 0, done = 0;
  ASSERT_EQ(ORVOutboxRunOnce(nullptr, 10, nullptr, nullptr, &handled), 0);
  EXPECT_EQ(handled, 1);
  ASSERT_EQ(ORVOutboxList(nullptr, "done", CountDone, &done), 0);
  EXPECT_EQ(done, 1);
  ::unsetenv("ORVNOTIFY_OUTBOX");
}

TEST_F(OutboxPostgres, IdleWorkersWakeOnASubmitThroughListenNotify) {
  orvtest::HttpSink sink;
  std::atomic<bool> stop{false};
  OutboxRunSettings settings;
  settings.concurrency = 2;
  // Their own looks come a minute apart: only the notice can explain a quick delivery.
  settings.idlePollMs = 60000;
  // The flag is set by this thread and read by the running workers, which is why it is atomic.
  settings.stop = [&] { return stop.load(); };
  long long attempts = 0;
  // The thread uses settings and attempts by reference, so both must outlive it, and attempts may
  // be read only after the join.
  std::thread run([&] { EXPECT_EQ(RunOutboxWorkers(m_uri, settings, &attempts), 0); });
  // The workers find nothing and wait; the listener has its LISTEN in place by then.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  // The items are submitted through a connection separate from the workers', so the news of them
  // has to travel through the server.
  auto store = Open();
  ASSERT_TRUE(store);
  long long slowest = 0;
  for (size_t i = 0; i < 5; ++i) {
    const auto submitted = std::chrono::steady_clock::now();
    long long id = 0;
    std::string error;
    ASSERT_EQ(SubmitNotification(*store, "web",
                                 "{\"url\":\"http://127.0.0.1:" + std::to_string(sink.Port()) + "/" +
                                     std::to_string(i) + "\"}",
                                 OutboxSystemClock(), &id, &error),
              0)
        << error;
    // Each delivery is awaited before the next submit, so request i belongs to item i. The limit
    // of 10 seconds is far below the idle minute.
    ASSERT_TRUE(orvtest::WaitUntil([&] { return sink.Requests().size() == i + 1; }, std::chrono::seconds(10)));
    // The time is taken from the sink's own stamp of the request, so the polling of WaitUntil does
    // not add to it.
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(sink.Requests()[i].at - submitted).count();
    slowest = std::max(slowest, ms);
    // The pause lets the workers go back to waiting, so that the next item has to wake them again.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  stop = true;
  run.join();
  std::printf("slowest wake-up from submit to delivery: %lld ms\n", slowest);
  // The goal is 100 ms; the bound leaves room for a loaded machine.
  EXPECT_LT(slowest, 1500);
  // Five attempts for five items: two workers were available, but no item was tried twice.
  EXPECT_EQ(attempts, 5);
}

TEST_F(OutboxPostgres, AnUnreachableServerOrAForeignTableIsAnsweredWithItsCode) {
  // The table has the outbox's own table name with other columns, and it is created in this test's
  // database before any store has been opened there.
  ASSERT_EQ(Psql("CREATE TABLE items (x int)", m_uri), 0);
  struct Case {
    std::string uri;
    int code;
  } const kCases[] = {
      {"postgresql://postgres@127.0.0.1:1/postgres", ORV_OUTBOX_STORE_OPEN},
      {"postgresql://postgres@127.0.0.1:" + PeerValue("postgresql", "port") + "/no_such_database",
       ORV_OUTBOX_STORE_OPEN},
      {m_uri, ORV_OUTBOX_STORE_FOREIGN},
  };
  // The first two addresses fail while connecting, one for want of a server and one for want of
  // the database, and share a code. The third connects and fails on what it finds. In each case
  // the error text is filled and the store pointer stays null.
  for (const Case& c : kCases) {
    std::unique_ptr<COutboxStore> store;
    std::string error;
    EXPECT_EQ(OpenOutboxStore(c.uri, &store, &error), c.code) << c.uri << ": " << error;
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(store);
  }
}

}  // namespace

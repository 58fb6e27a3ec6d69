// The outbox's workers in parallel: one destination's items in submit order while
// different destinations go out at the same time over kept-alive connections, mails over
// one SMTP session per worker (and a dropped one opened again), Retry-After honoured, and
// a lease kept alive while a slow delivery runs. Loopback HTTP and SMTP sinks count and
// time what arrives.
// labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "orvnotify/orvnotify_outbox.h"
#include "source/outbox/OutboxRunner.hpp"
#include "source/outbox/OutboxStore.hpp"
#include "source/outbox/OutboxWorker.hpp"
#include "support/CountingSmtpSink.hpp"
#include "support/HttpSink.hpp"
#include "tools/peers/ScriptedServer.hpp"
#include "support/TestEnv.hpp"

namespace {

std::string WebRequest(uint16_t port, const std::string& path) {
  return "{\"url\":\"http://127.0.0.1:" + std::to_string(port) + path + "\",\"timeout\":10}";
}

class OutboxRunner : public ::testing::Test {
 protected:
  std::unique_ptr<COutboxStore> Open() const {
    std::unique_ptr<COutboxStore> store;
    std::string error;
    EXPECT_EQ(OpenOutboxStore(Location(), &store, &error), 0) << error;
    return store;
  }
  std::string Location() const { return m_dir.File("outbox.db"); }
  void Submit(const std::vector<OutboxRequest>& requests) const {
    auto store = Open();
    std::vector<OutboxItem> items;
    size_t failed = 0;
    std::string error;
    ASSERT_EQ(SubmitNotifications(*store, requests, OutboxSystemClock(), &items, &failed, &error), 0) << error;
  }
  std::vector<OutboxItem> Items(const std::string& state) const {
    std::vector<OutboxItem> items;
    EXPECT_EQ(Open()->List(state, &items), 0);
    return items;
  }
  long long RunOnce(int concurrency, long long leaseMs = 10 * 60 * 1000) const {
    OutboxRunSettings settings;
    settings.concurrency = concurrency;
    settings.once = true;
    settings.leaseMs = leaseMs;
    long long attempts = 0;
    EXPECT_EQ(RunOutboxWorkers(Location(), settings, &attempts), 0);
    return attempts;
  }
  orvtest::TempDir m_dir;
};

TEST_F(OutboxRunner, OneDestinationInOrderWhileDestinationsGoOutInParallelOverKeptConnections) {
  std::atomic<int> inFlight{0};
  auto slow = [](const orvtest::HttpSink::Request&) {
    orvtest::HttpSink::Answer answer;
    answer.delayMs = 5;
    return answer;
  };
  orvtest::HttpSink sinks[3] = {orvtest::HttpSink(slow, &inFlight), orvtest::HttpSink(slow, &inFlight),
                                orvtest::HttpSink(slow, &inFlight)};
  const int kItems = 300;
  std::vector<OutboxRequest> requests;
  for (int i = 0; i < kItems; ++i)
    requests.push_back({"web", WebRequest(sinks[i % 3].Port(), "/seq/" + std::to_string(i)), ""});
  Submit(requests);
  EXPECT_EQ(RunOnce(8), kItems);
  EXPECT_EQ(Items("done").size(), static_cast<size_t>(kItems));
  int most = 0;
  for (const orvtest::HttpSink& sink : sinks) {
    const std::vector<orvtest::HttpSink::Request> got = sink.Requests();
    ASSERT_EQ(got.size(), static_cast<size_t>(kItems / 3));
    for (size_t i = 1; i < got.size(); ++i)
      EXPECT_LT(std::stoi(got[i - 1].path.substr(5)), std::stoi(got[i].path.substr(5))) << got[i].path;
    most = std::max(most, sink.MostInFlight());
  }
  // Never two of one destination at once, so at most one per sink; but more than one.
  EXPECT_GE(most, 2);
  EXPECT_LE(most, 3);
  // Each worker keeps its connection to each origin: at most one per worker and sink.
  for (const orvtest::HttpSink& sink : sinks) EXPECT_LE(sink.Connections(), 8) << sink.Port();
}

TEST_F(OutboxRunner, MailsToOneServerShareASessionPerWorker) {
  orvtest::CountingSmtpSink sink;
  const int kMails = 120;
  std::vector<OutboxRequest> requests;
  // Twelve recipients (twelve destinations) on one server.
  for (int i = 0; i < kMails; ++i)
    requests.push_back({"mail",
                        "{\"server\":\"127.0.0.1\",\"port\":" + std::to_string(sink.Port()) +
                            ",\"from\":\"outbox@orv.test\",\"to\":\"r" + std::to_string(i % 12) +
                            "@orv.test\",\"subject\":\"n" + std::to_string(i) + "\",\"body\":\"x\"}",
                        ""});
  Submit(requests);
  EXPECT_EQ(RunOnce(4), kMails);
  EXPECT_EQ(Items("done").size(), static_cast<size_t>(kMails));
  EXPECT_EQ(sink.Messages(), kMails);
  // One session per worker at most, RSET between its mails, QUIT at the end.
  EXPECT_LE(sink.Connections(), 4);
  EXPECT_EQ(sink.Resets(), kMails - sink.Connections());
  EXPECT_TRUE(orvtest::WaitUntil([&] { return sink.Quits() == sink.Connections(); }));
  // Each recipient's mails in submit order (n0, n12, n24, ... for r0).
  std::map<std::string, std::vector<int>> perRecipient;
  for (const orvtest::CountingSmtpSink::Message& m : sink.Taken())
    perRecipient[m.recipient].push_back(std::stoi(m.subject.substr(1)));
  EXPECT_EQ(perRecipient.size(), 12u);
  for (const auto& r : perRecipient) {
    EXPECT_EQ(r.second.size(), static_cast<size_t>(kMails / 12)) << r.first;
    for (size_t i = 1; i < r.second.size(); ++i) EXPECT_LT(r.second[i - 1], r.second[i]) << r.first;
  }
}

TEST_F(OutboxRunner, AKeptSessionTheServerDroppedIsOpenedAgain) {
  // Each connection takes one mail and then goes away, as a server that drops idle
  // clients does: the second mail finds its kept session gone and opens another.
  orvtest::ScriptedServer server;
  server.Send("220 once.test ESMTP\r\n").ExpectLine().Send("250 once.test\r\n");
  server.ExpectLine().Send("250 ok\r\n").ExpectLine().Send("250 ok\r\n").ExpectLine().Send("354 go\r\n");
  server.ExpectUntil("\r\n.\r\n").Send("250 queued\r\n").Close();
  server.Connections(2);
  server.Start();
  std::vector<OutboxRequest> requests;
  for (int i = 0; i < 2; ++i)
    requests.push_back({"mail",
                        "{\"server\":\"127.0.0.1\",\"port\":" + std::to_string(server.Port()) +
                            ",\"from\":\"a@orv.test\",\"to\":\"b@orv.test\",\"body\":\"m" + std::to_string(i) +
                            "\"}",
                        ""});
  Submit(requests);
  EXPECT_EQ(RunOnce(1), 2);
  server.Join();
  EXPECT_FALSE(server.Failed());
  EXPECT_EQ(server.Accepted(), 2);
  const std::vector<OutboxItem> done = Items("done");
  ASSERT_EQ(done.size(), 2u);
  for (const OutboxItem& item : done) EXPECT_EQ(item.attempts, 1) << item.history;
}

TEST_F(OutboxRunner, RetryAfterPutsTheNextAttemptNoEarlierThanAsked) {
  char date[64];
  const std::time_t later = std::time(nullptr) + 200;
  std::tm utc{};
  ::gmtime_r(&later, &utc);
  std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &utc);
  struct Case {
    const char* path;
    int status;
    std::string header;
    long long atLeastMs, atMostMs;
  } const kCases[] = {
      {"/delta", 429, "Retry-After: 120\r\n", 120000, 121000},
      {"/date", 429, std::string("Retry-After: ") + date + "\r\n", 198000, 201000},
      {"/unavailable", 503, "Retry-After: 90\r\n", 90000, 91000},
      // Without a wish the back-off holds: 30 s, a fifth either way.
      {"/plain", 429, "", 24000, 36500},
  };
  std::map<std::string, const Case*> byPath;
  for (const Case& c : kCases) byPath[c.path] = &c;
  orvtest::HttpSink sink([&](const orvtest::HttpSink::Request& r) {
    orvtest::HttpSink::Answer answer;
    answer.status = byPath.at(r.path)->status;
    answer.headers = byPath.at(r.path)->header;
    return answer;
  });
  std::vector<OutboxRequest> requests;
  // One destination each (a port of the same sink would be one): a path per item keeps
  // them on one destination, so they go one after the other as each is refused.
  for (const Case& c : kCases) requests.push_back({"web", WebRequest(sink.Port(), c.path), ""});
  Submit(requests);
  const long long before = OutboxSystemClock();
  // The first refusal holds the destination's later items back: one attempt per run.
  ASSERT_EQ(RunOnce(2), 1);
  std::vector<OutboxItem> queued = Items("queued");
  ASSERT_EQ(queued.size(), 4u);
  const long long wait = queued[0].nextAttempt - before;
  EXPECT_GE(wait, kCases[0].atLeastMs);
  EXPECT_LE(wait, kCases[0].atMostMs);
  // Not due again yet.
  EXPECT_EQ(RunOnce(2), 0);
  // The others, each made due in turn by moving the earlier ones out of the way.
  auto store = Open();
  for (size_t i = 1; i < sizeof kCases / sizeof kCases[0]; ++i) {
    ASSERT_EQ(store->Cancel(queued[i - 1].id, OutboxSystemClock(), "cancelled\n"), 0);
    const long long start = OutboxSystemClock();
    ASSERT_EQ(RunOnce(2), 1) << kCases[i].path;
    const std::vector<OutboxItem> now = Items("queued");
    ASSERT_FALSE(now.empty());
    EXPECT_EQ(now[0].id, queued[i].id);
    EXPECT_GE(now[0].nextAttempt - start, kCases[i].atLeastMs) << kCases[i].path;
    EXPECT_LE(now[0].nextAttempt - start, kCases[i].atMostMs) << kCases[i].path;
  }
}

TEST_F(OutboxRunner, ALeaseIsKeptAliveWhileASlowDeliveryRuns) {
  orvtest::HttpSink sink([](const orvtest::HttpSink::Request&) {
    orvtest::HttpSink::Answer answer;
    answer.delayMs = 2500;
    return answer;
  });
  Submit({{"web", WebRequest(sink.Port(), "/slow"), ""}});
  // A lease of 600 ms would run out four times over without renewal.
  std::thread run([&] { RunOnce(1, 600); });
  ASSERT_TRUE(orvtest::WaitUntil([&] { return !sink.Requests().empty(); }));
  auto other = Open();
  bool taken = false;
  for (int i = 0; i < 20 && !taken; ++i) {
    OutboxItem item;
    ASSERT_EQ(other->Claim(OutboxSystemClock(), "elsewhere:1/1", OutboxSystemClock() + 600, &item, &taken), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  run.join();
  EXPECT_FALSE(taken);
  const std::vector<OutboxItem> done = Items("done");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].attempts, 1);
  EXPECT_EQ(done[0].history.find("redelivered"), std::string::npos) << done[0].history;
  EXPECT_EQ(sink.Requests().size(), 1u);
}

}  // namespace

// The store scenarios: the same claims, leases, retries and workers for every backend.
#include "OutboxStoreScenarios.hpp"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <atomic>
#include <chrono>
#include <thread>

#include "orvnotify/orvnotify_outbox.h"
#include "source/outbox/OutboxRunner.hpp"
#include "source/outbox/OutboxWorker.hpp"
#include "support/HttpSink.hpp"
#include "support/TestEnv.hpp"

namespace orvtest {

namespace {

// Queues an item that is due at once and expires 1000000 ms after now, far beyond the times the
// scenarios use. Times are plain numbers handed to the store, so a scenario moves its clock by
// passing a later one, without sleeping.
long long AddItem(COutboxStore& store, const std::string& destination, long long now) {
  OutboxItem item;
  item.created = now;
  item.channel = "web";
  item.destination = destination;
  item.payload = "{}";
  item.nextAttempt = now;
  item.expires = now + 1000000;
  EXPECT_EQ(store.Add(&item), 0) << store.LastError();
  return item.id;
}

// The result of one attempt, as Finish takes it. The destination is fixed at "a", so the scenarios
// pass a spacing only when they finish an item of a. next matters for "queued", where it is the
// time the item is due again.
OutboxAttemptEnd End(const char* state, long long at, long long next = 0, long long spacingMs = 0) {
  OutboxAttemptEnd end;
  end.destination = "a";
  end.spacingMs = spacingMs;
  end.state = state;
  end.at = at;
  end.nextAttempt = next;
  end.code = 0;
  end.text = state;
  end.historyLine = std::string(state) + "\n";
  return end;
}

}  // namespace

// All three items carry the same creation time, so the expected order a1, b1, a2 rests on the
// order they were added and on the rule that a destination has one item in hand at a time.
void ClaimsTheOldestDueItemOfEachDestinationInTurn(COutboxStore& store) {
  const long long a1 = AddItem(store, "a", 100), b1 = AddItem(store, "b", 100), a2 = AddItem(store, "a", 100);
  OutboxItem item;
  bool found = false;
  ASSERT_EQ(store.Claim(100, "w1", 1000, &item, &found), 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(item.id, a1);
  EXPECT_EQ(item.state, "delivering");
  // a2 waits for a1, however long a1 takes: b1 is next.
  ASSERT_EQ(store.Claim(100, "w2", 1000, &item, &found), 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(item.id, b1);
  // a1 and b1 are both leased until 1000, and a2 is behind a1, so a third claim finds nothing.
  ASSERT_EQ(store.Claim(100, "w2", 1000, &item, &found), 0);
  EXPECT_FALSE(found);
  // a1 back in the queue for later still holds a2 back.
  ASSERT_EQ(store.Finish(a1, "w1", End("queued", 150, 500)), 0);
  // a2 has been due since 100, but a1 is ahead of it and not due before 500. The claim at exactly
  // 500 succeeds: an item is due from its time on, that time included.
  ASSERT_EQ(store.Claim(200, "w1", 1000, &item, &found), 0);
  EXPECT_FALSE(found);
  ASSERT_EQ(store.Claim(500, "w1", 1000, &item, &found), 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(item.id, a1);
  ASSERT_EQ(store.Finish(a1, "w1", End("done", 510)), 0);
  ASSERT_EQ(store.Claim(510, "w1", 2000, &item, &found), 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(item.id, a2);

  std::vector<OutboxItem> done;
  ASSERT_EQ(store.List("done", &done), 0);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].id, a1);
  // The attempt that went back to the queue counts as well as the one that succeeded. b1 is still
  // delivering, so it is not in this list.
  EXPECT_EQ(done[0].attempts, 2);
  EXPECT_EQ(done[0].finished, 510);
}

void ALeaseThatRanOutIsTakenOverAndNoted(COutboxStore& store) {
  const long long id = AddItem(store, "a", 100);
  OutboxItem item;
  bool found = false;
  ASSERT_EQ(store.Claim(100, "host:1/1", 1000, &item, &found), 0);
  ASSERT_TRUE(found);
  // The lease runs to 1000: at 999 the item is still the first worker's, at 1000 another may take
  // it.
  ASSERT_EQ(store.Claim(999, "host:2/1", 2000, &item, &found), 0);
  EXPECT_FALSE(found);
  ASSERT_EQ(store.Claim(1000, "host:2/1", 2000, &item, &found), 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(item.id, id);
  EXPECT_NE(item.history.find("redelivered: the attempt by host:1/1 did not finish"), std::string::npos)
      << item.history;
  // The first worker's late finish no longer counts; the new owner's does.
  ASSERT_EQ(store.Finish(id, "host:1/1", End("dead", 1100)), 0);
  // Finish returns 0 for the former owner too, so the return value does not tell whether it
  // counted. The state read back below does: "done", not the "dead" reported by host:1/1.
  ASSERT_EQ(store.Finish(id, "host:2/1", End("done", 1200)), 0);
  std::vector<OutboxItem> all;
  ASSERT_EQ(store.List("", &all), 0);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].state, "done");
  // ExpireLease ends a lease at once.
  const long long other = AddItem(store, "b", 100);
  ASSERT_EQ(store.Claim(1300, "host:3/1", 100000, &item, &found), 0);
  ASSERT_EQ(item.id, other);
  // The lease would have lasted until 100000, so the claim at 1301 can succeed only because it was
  // ended early.
  ASSERT_EQ(store.ExpireLease(other, "host:3/1"), 0);
  ASSERT_EQ(store.Claim(1301, "host:4/1", 100000, &item, &found), 0);
  EXPECT_TRUE(found);
  EXPECT_EQ(item.id, other);
}

void RetryAndPurge(COutboxStore& store) {
  const long long id = AddItem(store, "a", 100);
  OutboxItem item;
  bool found = false;
  ASSERT_EQ(store.Claim(100, "w", 1000, &item, &found), 0);
  EXPECT_EQ(store.Retry(id, 200, 9000, "retry\n"), ORV_OUTBOX_NOT_FOUND);  // delivering: not now
  ASSERT_EQ(store.Finish(id, "w", End("dead", 150)), 0);
  // A dead item goes back to the queue, due at 200, and the new expiry of 9000 replaces the one
  // AddItem gave it, which the next claim shows.
  ASSERT_EQ(store.Retry(id, 200, 9000, "retry\n"), 0);
  EXPECT_EQ(store.Retry(id + 1, 200, 9000, "retry\n"), ORV_OUTBOX_NOT_FOUND);
  ASSERT_EQ(store.Claim(200, "w", 1000, &item, &found), 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(item.expires, 9000);
  ASSERT_EQ(store.Finish(id, "w", End("done", 300)), 0);
  int removed = -1;
  // The limit is exclusive: the item finished at 300, so a purge before 300 keeps it and a purge
  // before 301 removes it.
  ASSERT_EQ(store.Purge("done", 300, &removed), 0);
  EXPECT_EQ(removed, 0);
  ASSERT_EQ(store.Purge("done", 301, &removed), 0);
  EXPECT_EQ(removed, 1);
}

void KeysAndBatches(COutboxStore& store) {
  auto make = [](const std::string& destination, const std::string& key) {
    OutboxItem item;
    item.created = 100;
    item.channel = "web";
    item.destination = destination;
    item.payload = "{}";
    item.nextAttempt = 100;
    item.expires = 100000;
    item.key = key;
    return item;
  };
  // The third item repeats the first one's key within the same batch. It must come back marked as
  // existing, with the first item's id, and add no item of its own.
  std::vector<OutboxItem> batch{make("a", "k1"), make("b", ""), make("c", "k1"), make("d", "k2")};
  ASSERT_EQ(store.AddAll(&batch), 0) << store.LastError();
  EXPECT_FALSE(batch[0].existed);
  EXPECT_FALSE(batch[1].existed);
  EXPECT_TRUE(batch[2].existed);
  EXPECT_EQ(batch[2].id, batch[0].id);
  // The same rule against items stored earlier: k2 leads back to d's id, while k3 is new. Six
  // items were offered in the two batches and four are stored.
  std::vector<OutboxItem> again{make("e", "k2"), make("f", "k3")};
  ASSERT_EQ(store.AddAll(&again), 0) << store.LastError();
  EXPECT_TRUE(again[0].existed);
  EXPECT_EQ(again[0].id, batch[3].id);
  EXPECT_FALSE(again[1].existed);
  std::vector<OutboxItem> all;
  ASSERT_EQ(store.List("", &all), 0);
  ASSERT_EQ(all.size(), 4u);  // a, b, d, f
  EXPECT_EQ(all[2].destination, "d");
  // A purged item's key may be used again.
  OutboxItem item;
  bool found = false;
  // The first item has to be finished and purged before its key is free, so the claim must return
  // exactly that one.
  ASSERT_EQ(store.Claim(100, "w", 1000, &item, &found), 0);
  ASSERT_EQ(item.id, batch[0].id);
  ASSERT_EQ(store.Finish(item.id, "w", End("done", 150)), 0);
  int removed = 0;
  ASSERT_EQ(store.Purge("done", 200, &removed), 0);
  ASSERT_EQ(removed, 1);
  std::vector<OutboxItem> reused{make("g", "k1")};
  ASSERT_EQ(store.AddAll(&reused), 0);
  EXPECT_FALSE(reused[0].existed);
}

// a is cancelled, b fails and is brought back, c is delivered. The counts at the end therefore
// find one item in each of dead, queued and done, and none delivering.
void CancelRetryDeadRenewAndCount(COutboxStore& store) {
  const long long a = AddItem(store, "a", 100), b = AddItem(store, "b", 100), c = AddItem(store, "c", 100);
  ASSERT_EQ(store.Cancel(a, 110, "cancelled\n"), 0);
  EXPECT_EQ(store.Cancel(a, 110, "cancelled\n"), ORV_OUTBOX_NOT_FOUND);
  OutboxItem item;
  bool found = false;
  ASSERT_EQ(store.Claim(120, "w1", 1000, &item, &found), 0);
  ASSERT_EQ(item.id, b);
  EXPECT_EQ(store.Cancel(b, 120, "cancelled\n"), ORV_OUTBOX_NOT_FOUND);  // in hand
  // A renewed lease is not taken over when the first one would have run out.
  ASSERT_EQ(store.RenewLease(b, "w1", 5000), 0);
  // Only the worker that holds the lease may extend it.
  EXPECT_EQ(store.RenewLease(b, "w2", 5000), ORV_OUTBOX_NOT_FOUND);
  OutboxAttemptEnd dead = End("dead", 1200);
  dead.channel = "web";
  dead.durationUs = 30000;
  // At 1100 b's first lease, to 1000, would have run out. Had the renewal to 5000 not counted,
  // this claim could return b instead of c.
  ASSERT_EQ(store.Claim(1100, "w2", 9000, &item, &found), 0);
  ASSERT_TRUE(found);
  ASSERT_EQ(item.id, c);
  ASSERT_EQ(store.Finish(b, "w1", dead), 0);
  OutboxAttemptEnd done = End("done", 1300);
  done.channel = "web";
  done.durationUs = 7000000;
  ASSERT_EQ(store.Finish(c, "w2", done), 0);
  // Only the dead item that was not cancelled comes back.
  int retried = 0;
  ASSERT_EQ(store.RetryDead(1400, 90000, "retry\n", &retried), 0);
  EXPECT_EQ(retried, 1);
  OutboxCounts counts;
  ASSERT_EQ(store.Counts(&counts), 0) << store.LastError();
  EXPECT_EQ(counts.queued, 1);
  EXPECT_EQ(counts.dead, 1);
  EXPECT_EQ(counts.done, 1);
  EXPECT_EQ(counts.delivering, 0);
  // A retry keeps the time the item was created: b, the one item queued, still counts from 100
  // although it was brought back at 1400.
  EXPECT_EQ(counts.oldestQueuedCreated, 100);
  std::map<std::string, OutboxDeliveryCount> byResult;
  for (const OutboxDeliveryCount& d : counts.deliveries) byResult[d.result] = d;
  // Two attempts were made, one dead and one done. The cancelled item was never attempted and adds
  // no delivery, and b's retry does not erase its failed one.
  ASSERT_EQ(byResult.size(), 2u);
  EXPECT_EQ(byResult["dead"].count, 1);
  EXPECT_EQ(byResult["dead"].bucket, DurationBucket(30000));
  EXPECT_EQ(byResult["done"].sumUs, 7000000);
  EXPECT_EQ(byResult["done"].bucket, 10);  // 5 s < 7 s <= 10 s
  EXPECT_EQ(byResult["done"].channel, "web");
}

// A spacing runs from the end of an attempt: finished at 200 with 100 ms, the destination is free
// again at 300. The claims stay below 1000 so that b1, once taken, remains leased and cannot turn
// up in a's place.
void ASpacingHoldsBackTheDestinationsNextItem(COutboxStore& store) {
  const long long a1 = AddItem(store, "a", 100);
  OutboxItem item;
  bool found = false;
  ASSERT_EQ(store.Claim(100, "w1", 1000, &item, &found), 0);
  ASSERT_TRUE(found);
  // Done at 200 with a spacing of 100: the queue of a is empty now.
  ASSERT_EQ(store.Finish(a1, "w1", End("done", 200, 0, 100)), 0);
  const long long a2 = AddItem(store, "a", 200), b1 = AddItem(store, "b", 200);
  // Both items are due and a2 was added first, yet b1 is taken, because a is held back until 300
  // and b is not.
  ASSERT_EQ(store.Claim(250, "w1", 1000, &item, &found), 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(item.id, b1);
  ASSERT_EQ(store.Claim(299, "w1", 1000, &item, &found), 0);
  EXPECT_FALSE(found);
  ASSERT_EQ(store.Claim(300, "w1", 1000, &item, &found), 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(item.id, a2);
  // A retry due at once waits for the spacing after its own attempt.
  ASSERT_EQ(store.Finish(a2, "w1", End("queued", 310, 310, 100)), 0);
  ASSERT_EQ(store.Claim(409, "w1", 1000, &item, &found), 0);
  EXPECT_FALSE(found);
  ASSERT_EQ(store.Claim(410, "w1", 1000, &item, &found), 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(item.id, a2);
  // An attempt without a rate leaves the last spacing as it was, long passed.
  ASSERT_EQ(store.Finish(a2, "w1", End("done", 420)), 0);
  const long long a3 = AddItem(store, "a", 420);
  ASSERT_EQ(store.Claim(420, "w1", 1000, &item, &found), 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(item.id, a3);
}

// Runs against the real clock, with real workers and an HTTP sink, unlike the scenarios that pass
// their own times. The workers open the store by location themselves, while the test submits
// through a store of its own.
void AnItemAddedAfterTheQueueEmptiedIsSpaced(const std::string& location) {
  HttpSink sink;
  std::unique_ptr<COutboxStore> store;
  std::string error;
  ASSERT_EQ(OpenOutboxStore(location, &store, &error), 0) << error;
  const auto submit = [&](int n) {
    long long id = 0;
    std::string reason;
    // 4/s: 250 ms after the end of one delivery.
    ASSERT_EQ(SubmitNotification(*store, "web",
                                 "{\"url\":\"http://127.0.0.1:" + std::to_string(sink.Port()) + "/" +
                                     std::to_string(n) + "\",\"rate\":\"4/s\"}",
                                 OutboxSystemClock(), &id, &reason),
              0)
        << reason;
  };
  std::atomic<bool> stop{false};
  OutboxRunSettings settings;
  settings.concurrency = 2;
  settings.idlePollMs = 10;
  settings.stop = [&] { return stop.load(); };
  long long attempts = 0;
  std::thread run([&] { EXPECT_EQ(RunOutboxWorkers(location, settings, &attempts), 0); });
  submit(1);
  // The waits are kept in variables rather than asserted on the spot: an assertion that returned
  // here would destroy a thread not yet joined, which ends the process. Stop and join are thus
  // reached on every path.
  const bool first = WaitUntil([&] { return sink.Requests().size() == 1; }, std::chrono::seconds(10));
  if (first) submit(2);
  const bool second = first && WaitUntil([&] { return sink.Requests().size() == 2; }, std::chrono::seconds(10));
  stop = true;
  run.join();
  ASSERT_TRUE(second) << "deliveries seen: " << sink.Requests().size();
  const std::vector<HttpSink::Request> got = sink.Requests();
  // Measured between the arrivals at the sink. The first request arrives before its delivery ends,
  // so this gap also includes the rest of that delivery, and only a lower bound is checked.
  const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(got[1].at - got[0].at).count();
  // 250 ms, less a little for the rounding of the two clocks.
  EXPECT_GE(gap, 245);
  EXPECT_EQ(attempts, 2);
}

void WorkersNeverHoldOneItemTwice(const std::function<std::unique_ptr<COutboxStore>()>& open, int workers, int items) {
  {
    auto store = open();
    ASSERT_TRUE(store);
    // Seven destinations share the items, so at most seven can be in hand at once: 20 items make
    // three each for d0 to d5 and two for d6.
    for (int i = 0; i < items; ++i) AddItem(*store, "d" + std::to_string(i % 7), 100);
  }
  std::mutex lock;
  std::map<long long, int> claims;
  std::atomic<int> failures{0};
  auto work = [&](const std::string& owner) {
    auto store = open();
    if (!store) return ++failures, void();
    for (;;) {
      OutboxItem item;
      bool found = false;
      // Each claim is made at time 100 with a lease to 1000000, so no lease runs out during the
      // run, and an item claimed twice was really handed out twice.
      if (store->Claim(100, owner, 1000000, &item, &found) != 0) {
        ADD_FAILURE() << store->LastError();
        return ++failures, void();
      }
      // Finding nothing may only mean that others hold the first item of each remaining
      // destination. Leaving is still fine, because each holder claims again after its Finish and
      // so works off what is left.
      if (!found) return;
      {
        std::lock_guard<std::mutex> guard(lock);
        // Counted at the claim, because Finish returns 0 even to a worker that does not hold the
        // item and would not reveal a double claim.
        ++claims[item.id];
      }
      if (store->Finish(item.id, owner, End("done", 200)) != 0) {
        ADD_FAILURE() << store->LastError();
        return ++failures, void();
      }
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < workers; ++i) threads.emplace_back(work, "w" + std::to_string(i));
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  // As many different items as were added shows that none was left out; the loop below shows that
  // none was claimed twice.
  ASSERT_EQ(claims.size(), static_cast<size_t>(items));
  for (const auto& c : claims) EXPECT_EQ(c.second, 1) << c.first;
}

}  // namespace orvtest

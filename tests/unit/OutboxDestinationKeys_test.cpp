// Two keys of a destination's config entry. rate: the workers leave at least 1/N s
// between the end of one delivery to it and the start of the next (only the lower bound
// is asserted), and one pass of a run "once" waits the spacing out. dead_letter: told
// once of an item that went dead, and never of its own notice. Loopback HTTP sinks time
// and count what arrives.
// labels: concurrency
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "source/outbox/OutboxRunner.hpp"
#include "source/outbox/OutboxStore.hpp"
#include "source/outbox/OutboxWorker.hpp"
#include "source/outbox/RequestLine.hpp"
#include "support/HttpSink.hpp"
#include "support/TestEnv.hpp"

namespace {

class OutboxDestinationKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", m_dir.Path().c_str(), 1);
    ASSERT_EQ(std::system(("mkdir -p '" + m_dir.File("orvnotify") + "'").c_str()), 0);
  }
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }
  void WriteConfig(const std::string& text) const {
    std::ofstream(m_dir.File("orvnotify/destinations.toml")) << text;
  }
  void Submit(const std::vector<std::string>& lines) const {
    std::vector<OutboxRequest> requests;
    for (const std::string& line : lines) {
      OutboxRequest r;
      std::string error;
      ASSERT_TRUE(ParseRequestLine(line, &r, &error)) << error;
      requests.push_back(r);
    }
    std::unique_ptr<COutboxStore> store;
    std::string error;
    ASSERT_EQ(OpenOutboxStore(Location(), &store, &error), 0) << error;
    std::vector<OutboxItem> items;
    size_t failed = 0;
    ASSERT_EQ(SubmitNotifications(*store, requests, OutboxSystemClock(), &items, &failed, &error), 0) << error;
  }
  // Runs until want attempts were made, at most maxMs (a run "once" would end at the
  // first pass with nothing due, before a retry's back-off).
  long long RunUntil(long long want, long long maxMs = 20000) const {
    OutboxRunSettings settings;
    settings.concurrency = 4;
    settings.idlePollMs = 10;
    long long seen = 0;
    const long long deadline = OutboxSystemClock() + maxMs;
    settings.onAttempt = [&](const OutboxItem&) { ++seen; };
    settings.stop = [&] { return seen >= want || OutboxSystemClock() > deadline; };
    long long attempts = 0;
    EXPECT_EQ(RunOutboxWorkers(Location(), settings, &attempts), 0);
    return attempts;
  }
  std::vector<OutboxItem> Items() const {
    std::unique_ptr<COutboxStore> store;
    std::string error;
    std::vector<OutboxItem> items;
    EXPECT_EQ(OpenOutboxStore(Location(), &store, &error), 0) << error;
    if (store) {
      EXPECT_EQ(store->List("", &items), 0);
    }
    return items;
  }
  std::string Location() const { return m_dir.File("outbox.db"); }
  orvtest::TempDir m_dir;
};

TEST_F(OutboxDestinationKeys, DeliveriesToADestinationWithARateAreSpaced) {
  orvtest::HttpSink sink;
  WriteConfig("[destinations.paced]\nurl = \"http://127.0.0.1:" + std::to_string(sink.Port()) +
              "/paced\"\nrate = \"10/s\"\n");
  const int kItems = 5;
  std::vector<std::string> lines;
  for (int i = 0; i < kItems; ++i) lines.push_back("{\"dest\":\"paced\",\"title\":\"t" + std::to_string(i) + "\"}");
  Submit(lines);
  EXPECT_EQ(RunUntil(kItems), kItems);
  const std::vector<orvtest::HttpSink::Request> got = sink.Requests();
  ASSERT_EQ(got.size(), static_cast<size_t>(kItems));
  for (size_t i = 1; i < got.size(); ++i) {
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(got[i].at - got[i - 1].at).count();
    // 100 ms, less a little for the two clocks' rounding.
    EXPECT_GE(gap, 95) << "between deliveries " << i - 1 << " and " << i;
  }
}

TEST_F(OutboxDestinationKeys, ARunOnceWaitsOutARatesSpacing) {
  orvtest::HttpSink sink;
  WriteConfig("[destinations.paced]\nurl = \"http://127.0.0.1:" + std::to_string(sink.Port()) +
              "/paced\"\nrate = \"10/s\"\n");
  Submit({"{\"dest\":\"paced\",\"title\":\"a\"}", "{\"dest\":\"paced\",\"title\":\"b\"}",
          "{\"dest\":\"paced\",\"title\":\"c\"}"});
  // The spaced items were due when the run began: one pass delivers them all.
  OutboxRunSettings settings;
  settings.once = true;
  settings.concurrency = 4;
  long long attempts = 0;
  ASSERT_EQ(RunOutboxWorkers(Location(), settings, &attempts), 0);
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(sink.Requests().size(), 3u);
  for (const OutboxItem& item : Items()) EXPECT_EQ(item.state, "done") << item.id;
}

TEST_F(OutboxDestinationKeys, ARateThatIsNotNPerSecondIsRefusedAtSubmit) {
  WriteConfig("[destinations.bad]\nurl = \"http://127.0.0.1:9/x\"\nrate = \"ten\"\n");
  OutboxRequest r;
  std::string error;
  ASSERT_TRUE(ParseRequestLine("{\"dest\":\"bad\",\"title\":\"t\"}", &r, &error)) << error;
  std::unique_ptr<COutboxStore> store;
  ASSERT_EQ(OpenOutboxStore(Location(), &store, &error), 0) << error;
  std::vector<OutboxItem> items;
  size_t failed = 0;
  EXPECT_NE(SubmitNotifications(*store, {r}, OutboxSystemClock(), &items, &failed, &error), 0);
  EXPECT_NE(error.find("rate"), std::string::npos) << error;
}

orvtest::HttpSink::Answer Refuse(const orvtest::HttpSink::Request&) {
  orvtest::HttpSink::Answer answer;
  answer.status = 404;
  return answer;
}

std::string Entry(const std::string& name, uint16_t port, const std::string& extra) {
  return "[destinations." + name + "]\nurl = \"http://127.0.0.1:" + std::to_string(port) + "/" + name + "\"\n" + extra;
}

TEST_F(OutboxDestinationKeys, AnItemThatGoesDeadIsToldOnceToTheDeadLetterDestination) {
  orvtest::HttpSink broken(Refuse);
  orvtest::HttpSink ops;
  WriteConfig(Entry("broken", broken.Port(), "dead_letter = \"ops\"\n") + Entry("ops", ops.Port(), ""));
  Submit({"{\"dest\":\"broken\",\"title\":\"disk full\"}"});
  EXPECT_EQ(RunUntil(2), 2);
  EXPECT_EQ(broken.Requests().size(), 1u);
  EXPECT_EQ(ops.Requests().size(), 1u);
  const std::vector<OutboxItem> items = Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].state, "dead");
  EXPECT_NE(items[0].history.find("dead letter queued as item " + std::to_string(items[1].id)), std::string::npos)
      << items[0].history;
  EXPECT_EQ(items[1].state, "done");
  // Its title names the item and its destination; its body is the last error.
  EXPECT_NE(items[1].payload.find("item " + std::to_string(items[0].id) + " to " + items[0].destination),
            std::string::npos)
      << items[1].payload;
  EXPECT_NE(items[1].payload.find("404"), std::string::npos) << items[1].payload;
}

TEST_F(OutboxDestinationKeys, ADeadLetterThatFailsTellsNoOne) {
  orvtest::HttpSink broken(Refuse);
  orvtest::HttpSink ops(Refuse);
  // The dead-letter destination names itself: its own notices must still not loop.
  WriteConfig(Entry("broken", broken.Port(), "dead_letter = \"ops\"\n") +
              Entry("ops", ops.Port(), "dead_letter = \"ops\"\n"));
  Submit({"{\"dest\":\"broken\",\"title\":\"disk full\"}"});
  // A third attempt would be a loop: none within 1.5 s.
  EXPECT_EQ(RunUntil(3, 1500), 2);
  EXPECT_EQ(ops.Requests().size(), 1u);
  const std::vector<OutboxItem> items = Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].state, "dead");
  EXPECT_EQ(items[1].state, "dead");
}

}  // namespace

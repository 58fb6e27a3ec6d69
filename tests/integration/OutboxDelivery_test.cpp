// The outbox against real servers: a mail submitted while its server is down arrives
// after the server is back; permanent refusals are dead after one attempt with their
// reason; a worker that dies between sending and recording is followed by one that
// sends again with the same Message-ID and notes it; a worker killed at random over a
// few hundred web notifications loses none; two workers deliver 1,000 exactly once.
// peers: exim apache2
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <random>
#include <regex>
#include <thread>

#include "orvnotify/orvnotify.h"
#include "source/outbox/Notification.hpp"
#include "source/outbox/OutboxStore.hpp"
#include "source/outbox/OutboxWorker.hpp"
#include "source/util/net/LocalHost.hpp"
#include "support/MailCheck.hpp"
#include "tools/peers/ScriptedServer.hpp"
#include "support/TestEnv.hpp"

namespace {

using orvtest::PeerValue;

// A failed open is recorded without ending the test and yields a null pointer, which is why
// callers check the result with ASSERT_TRUE before they dereference it.
std::unique_ptr<COutboxStore> OpenStore(const std::string& path) {
  std::unique_ptr<COutboxStore> store;
  std::string error;
  EXPECT_EQ(OpenOutboxStore(path, &store, &error), 0) << error;
  return store;
}

// A GET of the peer's front page that names token in its query, so that the access log
// shows each delivery.
std::string WebPayload(const std::string& token) {
  // The token becomes the whole query string: for "run-7" the URL ends in index.html?run-7, and
  // RequestedTokens later finds that text in the access log. The token goes in unescaped, so it
  // must not hold quotes or backslashes.
  return R"({"url":"http://127.0.0.1:18080/index.html?)" + token + R"("})";
}

// The port is inserted without quotes and so becomes a JSON number, while the other values are
// strings. Inside the raw literals \n stays a backslash and an n, which the JSON parser turns into
// a line break.
std::string MailPayload(const std::string& port, const std::string& to, const std::string& subject) {
  return R"({"server":"127.0.0.1","port":)" + port + R"(,"from":"outbox@orv.test","to":")" + to +
         R"(","subject":")" + subject + R"(","body":"line one\nline two\n"})";
}

// The caller passes the time, so that a test with its own clock submits and works by the same one.
// A refused submit fails the test but still returns, with id 0 unless the call has set it.
long long Submit(COutboxStore& store, const std::string& channel, const std::string& payload, long long now) {
  long long id = 0;
  std::string error;
  EXPECT_EQ(SubmitNotification(store, channel, payload, now, &id, &error), 0) << error;
  return id;
}

// The result is a copy taken at the moment of the call. A test must fetch the item again after a
// worker has run to see its new state, attempts or history.
OutboxItem Item(COutboxStore& store, long long id) {
  std::vector<OutboxItem> items;
  EXPECT_EQ(store.List("", &items), 0);
  for (const OutboxItem& item : items)
    if (item.id == id) return item;
  ADD_FAILURE() << "no item " << id;
  return OutboxItem();
}

// Binding to port 0 lets the kernel pick an unused port, and getsockname tells which one. The
// socket is closed again before returning, so a connection to the port is refused until some
// server is started on it.
unsigned short FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// How many requests of the HTTP peer's access log name each "<run>-<n>" token.
std::map<std::string, int> RequestedTokens(const std::string& run) {
  std::map<std::string, int> counts;
  const std::string log = orvtest::ReadFile(PeerValue("apache2", "access_log"));
  // The digits match greedily, so a request for item 12 is counted under "-12" and not also under
  // "-1". A token that was not requested has no entry at all, so callers compare the size of the
  // map as well as the counts.
  const std::regex token(run + "-[0-9]+");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), token); it != std::sregex_iterator(); ++it)
    ++counts[it->str()];
  return counts;
}

// Runs a worker over store in a child process until everything due is handled, or until
// the parent kills it; returns the child's pid.
pid_t StartWorkerProcess(const std::string& store) {
  // The parent leaves here with the pid. The child must not return into the test runner, so each
  // of its paths ends in _exit, which also leaves the parent's copied stdio buffers unflushed.
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  int status = 0;
  {
    // The child opens the store by its path instead of using the parent's object, because a
    // database connection must not be carried across a fork. The inner scope destroys worker and
    // store before _exit, which runs no destructors.
    std::unique_ptr<COutboxStore> s;
    std::string error;
    if (OpenOutboxStore(store, &s, &error) != 0) ::_exit(2);
    COutboxWorker worker(*s);
    int handled = 0;
    // The limit lies far above the 300 or 1,000 items of the tests, so it does not cut a run
    // short. The exit status is 0 for a good run, 1 for a failed one and 2 when the store could
    // not be opened.
    status = worker.RunOnce(100000, {}, &handled) == 0 ? 0 : 1;
  }
  ::_exit(status);
}

// Returns the child's exit status, -1 when a signal ended it, and -2 when it had to be killed here
// for taking too long. The blocking wait after that kill leaves no zombie behind.
int WaitChild(pid_t pid) {
  int status = 0;
  // 1200 looks of 100 ms each give the child about two minutes.
  for (int i = 0; i < 1200; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -2;
}

// A process id that no longer runs: a child that has ended.
pid_t GonePid() {
  // The wait matters: until a child is reaped, its pid still exists as a zombie and a check for
  // the process would find it.
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

TEST(OutboxDelivery, AMailSubmittedWhileTheServerIsDownArrivesWhenItIsBack) {
  orvtest::TempDir dir;
  auto store = OpenStore(dir.File("outbox.db"));
  ASSERT_TRUE(store);
  const unsigned short port = FreePort();
  const std::string token = orvtest::UniqueToken("outbox-down");
  long long now = OutboxSystemClock();
  // The worker reads its time through this lambda, which refers to the local now. Adding to now
  // later moves the worker's clock without any sleeping.
  COutboxWorker worker(*store, [&] { return now; });
  const long long id = Submit(*store, "mail", MailPayload(std::to_string(port), token + "@orv.test", token), now);

  int handled = 0;
  ASSERT_EQ(worker.RunOnce(10, {}, &handled), 0);
  // A failed attempt counts as handled too: the port refuses the connection, yet the worker did
  // take the item and record a result.
  EXPECT_EQ(handled, 1);
  OutboxItem item = Item(*store, id);
  EXPECT_EQ(item.state, "queued");
  EXPECT_EQ(item.attempts, 1);
  EXPECT_EQ(item.lastCode, ORVNOTIFY_FAMILY_MAIL + ORV_SOCK_CONNECT_FAILED) << item.lastText;
  // The bounds are 30,000 ms less and plus a fifth, so the test accepts a retry delay that varies
  // within 24 to 36 seconds.
  EXPECT_GE(item.nextAttempt - now, 24000);
  EXPECT_LE(item.nextAttempt - now, 36000);
  // Not due yet.
  ASSERT_EQ(worker.RunOnce(10, {}, &handled), 0);
  EXPECT_EQ(handled, 0);

  // The server comes up on the port the item names.
  orvtest::TempDir eximDir;
  // ORV_SOURCE_DIR must be set in the environment, since a std::string cannot be built from the
  // null pointer getenv gives for a missing variable.
  const std::string script = std::string(std::getenv("ORV_SOURCE_DIR")) + "/tests/peers/exim.sh";
  ASSERT_EQ(orvtest::RunCommand("ORV_EXIM_PORT=" + std::to_string(port) + " bash " + script + " start " +
                                eximDir.Path() + " >/dev/null 2>&1"),
            0);
  // 40,000 ms is beyond the largest accepted delay of 36,000, so the item is due whatever delay
  // was chosen.
  now += 40000;
  ASSERT_EQ(worker.RunOnce(10, {}, &handled), 0);
  EXPECT_EQ(handled, 1);
  item = Item(*store, id);
  EXPECT_EQ(item.state, "done") << item.lastText;
  EXPECT_EQ(item.attempts, 2);
  // The server may accept a message before its file can be seen in the mail directory, hence the
  // polling. Grep exits with 0 as soon as a file holds the item's Message-ID.
  orvtest::WaitUntil([&] {
    const std::string maildir = eximDir.File("mail");
    return orvtest::RunCommand("grep -rl 'Message-ID: <" + item.messageId + ">' " + maildir + " >/dev/null") == 0;
  });
  EXPECT_EQ(orvtest::RunCommand("grep -rl '" + token + "' " + eximDir.File("mail") + " >/dev/null"), 0);
  orvtest::RunCommand("bash " + script + " stop " + eximDir.Path() + " >/dev/null 2>&1");
}

TEST(OutboxDelivery, APermanentRefusalIsDeadAfterOneAttemptWithItsReason) {
  orvtest::TempDir dir;
  auto store = OpenStore(dir.File("outbox.db"));
  ASSERT_TRUE(store);
  const std::string exim = PeerValue("exim", "port");
  // The payloads are std::string because two of them contain the mail server's port, known only at
  // run time. The refusals come from three places: an SMTP reply, a password variable missing from
  // the environment, and an HTTP status. The last case is a POST that succeeds.
  struct Case {
    const char* channel;
    std::string payload;
    const char* state;
    const char* reason;
  } const kCases[] = {
      {"mail", MailPayload(exim, "refused-x@orv.test", "refused"), "dead", "status 550"},
      {"mail", R"({"server":"127.0.0.1","port":)" + exim +
                   R"(,"from":"a@orv.test","to":"b@orv.test","user":"orvuser","password-env":"ORV_TEST_WRONG_PW"})",
       "dead", "ORV_TEST_WRONG_PW is not set"},
      {"web", R"({"url":"http://127.0.0.1:18080/no/such/page.html"})", "dead", "status 404"},
      {"web", R"({"url":"http://127.0.0.1:18080/cgi-bin/echo.cgi","post":"event=disk-full"})", "done",
       ""},
  };
  long long now = OutboxSystemClock();
  COutboxWorker worker(*store, [&] { return now; });
  for (const Case& c : kCases) {
    // Each case is submitted and worked off before the next one, so the handled count of 1 and the
    // outcome belong to this case alone.
    const long long id = Submit(*store, c.channel, c.payload, now);
    int handled = 0;
    ASSERT_EQ(worker.RunOnce(10, {}, &handled), 0);
    EXPECT_EQ(handled, 1);
    const OutboxItem item = Item(*store, id);
    EXPECT_EQ(item.state, c.state) << c.payload << ": " << item.lastText;
    EXPECT_EQ(item.attempts, 1);
    EXPECT_NE(item.lastText.find(c.reason), std::string::npos) << item.lastText;
  }
  // Nothing is left to try.
  now += 3600 * 1000;
  int handled = 0;
  ASSERT_EQ(worker.RunOnce(10, {}, &handled), 0);
  EXPECT_EQ(handled, 0);
}

TEST(OutboxDelivery, AnAttemptThatNeverFinishedIsSentAgainWithTheSameMessageId) {
  orvtest::TempDir dir;
  auto store = OpenStore(dir.File("outbox.db"));
  ASSERT_TRUE(store);
  const std::string token = orvtest::UniqueToken("outbox-again");
  const long long now = OutboxSystemClock();
  const long long id = Submit(*store, "mail", MailPayload(PeerValue("exim", "port"), token + "@orv.test", token), now);

  // A worker of this host takes the item, sends it and dies before it records the result.
  std::string host = LocalHostName();
  // The owner has the form host:pid/number, for example "box:4321/1". It combines this host's name
  // with the pid of an ended process, so the claim looks like that of a local worker that has
  // died.
  const std::string owner = (host.empty() ? "localhost" : host) + ":" + std::to_string(GonePid()) + "/1";
  OutboxItem item;
  bool found = false;
  // The claim is stored with a lease dated from now, and the second worker runs right afterwards.
  // It is expected to take the item over because the owner is gone, without waiting for the lease
  // to end.
  ASSERT_EQ(store->Claim(now, owner, now + COutboxWorker::kLeaseMs, &item, &found), 0);
  ASSERT_TRUE(found);
  CNotification n;
  std::string error;
  ASSERT_EQ(CNotification::Parse(item.channel, item.payload, &n, &error), 0) << error;
  DeliveryContext context;
  // Delivering through CNotification directly sends the mail but tells the store nothing, which is
  // the state a worker leaves when it dies at this point. The stored messageId is passed on so
  // that this copy bears the same Message-ID as the later one.
  context.notificationId = item.messageId;
  DeliveryOutcome outcome;
  n.Deliver(context, &outcome);
  ASSERT_EQ(outcome.code, 0);

  COutboxWorker worker(*store);
  int handled = 0;
  ASSERT_EQ(worker.RunOnce(10, {}, &handled), 0);
  EXPECT_EQ(handled, 1);
  item = Item(*store, id);
  EXPECT_EQ(item.state, "done") << item.lastText;
  EXPECT_NE(item.history.find("redelivered: the attempt by " + owner + " did not finish"), std::string::npos)
      << item.history;
  // Both copies carry the one Message-ID of the item.
  orvtest::DeliveredMail mail = orvtest::FindDelivered(item.messageId, 2);
  EXPECT_EQ(mail.count, 2);
  EXPECT_EQ(mail.Get("header.Message-ID"), "<" + item.messageId + ">");
}

TEST(OutboxDelivery, AWorkerKilledInTheMiddleOfADeliveryIsFollowedByOneThatSendsAgain) {
  orvtest::TempDir dir;
  const std::string path = dir.File("outbox.db");
  auto store = OpenStore(path);
  ASSERT_TRUE(store);
  // The first session stalls after the message data until its client is gone; the
  // second one accepts the message.
  orvtest::ScriptedServer server;
  int sessions = 0;
  // The script answers in the order of an SMTP session: greeting, EHLO, MAIL, RCPT and DATA. Each
  // ExpectLine takes one client command before the next reply goes out.
  server.Send("220 stall.test ESMTP\r\n").ExpectLine().Send("250 stall.test\r\n");
  server.ExpectLine().Send("250 ok\r\n").ExpectLine().Send("250 ok\r\n").ExpectLine().Send("354 go\r\n");
  // The step runs when the line with the single dot has ended the message. In the first session
  // poll returns once the killed client's connection closes, or after 20 seconds, and no reply is
  // sent. Later sessions get the 12 bytes of "250 queued" and its line end.
  server.ExpectUntil("\r\n.\r\n").Do([&](int fd) {
    if (++sessions == 1) {
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, 20000);
      return;
    }
    ::send(fd, "250 queued\r\n", 12, MSG_NOSIGNAL);
  });
  server.ExpectLine().Send("221 bye\r\n").Close().Connections(2);
  server.Start();
  const long long id =
      Submit(*store, "mail", MailPayload(std::to_string(server.Port()), "x@orv.test", "stalled"), OutboxSystemClock());

  const pid_t child = StartWorkerProcess(path);
  // Once the final dot has arrived, the whole message is sent but unanswered. Killing the child
  // now therefore falls between sending and recording, and not before the mail went out.
  ASSERT_TRUE(orvtest::WaitUntil([&] { return server.Received().find("\r\n.\r\n") != std::string::npos; }));
  // The parent sees "delivering" through its own connection, so the claim was already stored
  // before the message was sent.
  EXPECT_EQ(Item(*store, id).state, "delivering");
  ::kill(child, SIGKILL);
  // -1 confirms that the signal ended the child and that it had not finished by itself.
  EXPECT_EQ(WaitChild(child), -1);

  COutboxWorker worker(*store);
  int handled = 0;
  ASSERT_EQ(worker.RunOnce(10, {}, &handled), 0);
  EXPECT_EQ(handled, 1);
  server.Join();
  const OutboxItem item = Item(*store, id);
  EXPECT_EQ(item.state, "done") << item.lastText;
  // Two sends, but one attempt: the one cut off by the kill is not counted and appears in the
  // history instead.
  EXPECT_EQ(item.attempts, 1);
  EXPECT_NE(item.history.find("redelivered"), std::string::npos) << item.history;
  // The message went out twice with one Message-ID.
  const std::string received = server.Received();
  const std::string header = "Message-ID: <" + item.messageId + ">";
  const size_t first = received.find(header);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(received.find(header, first + 1), std::string::npos);
}

TEST(OutboxDelivery, AWorkerKilledAtRandomLosesNothing) {
  orvtest::TempDir dir;
  const std::string path = dir.File("outbox.db");
  auto store = OpenStore(path);
  ASSERT_TRUE(store);
  const std::string run = orvtest::UniqueToken("outbox-kill");
  const int kItems = 300;
  const long long now = OutboxSystemClock();
  for (int i = 0; i < kItems; ++i) {
    const std::string token = run + "-" + std::to_string(i);
    Submit(*store, "web", WebPayload(token), now);
  }
  // The fixed seed gives the same sequence of pauses in each run, though where a kill lands still
  // depends on how fast the machine works.
  std::mt19937 random(7);
  int kills = 0;
  for (int round = 0; round < 200; ++round) {
    std::vector<OutboxItem> open;
    ASSERT_EQ(store->List("queued", &open), 0);
    std::vector<OutboxItem> delivering;
    ASSERT_EQ(store->List("delivering", &delivering), 0);
    // Both states must be empty before stopping. A killed worker leaves its item in "delivering",
    // so an empty queue alone would not mean that the work is finished.
    if (open.empty() && delivering.empty()) break;
    const pid_t child = StartWorkerProcess(path);
    // The pause lies between 20 and 319 ms, so a worker may be hit while opening the store, while
    // sending or while recording.
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 300));
    // The signal also succeeds on a child that has ended but is not yet reaped, so kills is an
    // upper limit for the workers really interrupted. The comparison with redelivered needs no
    // more than that.
    if (::kill(child, SIGKILL) == 0) ++kills;
    WaitChild(child);
  }
  std::vector<OutboxItem> items;
  ASSERT_EQ(store->List("", &items), 0);
  int done = 0, redelivered = 0;
  for (const OutboxItem& item : items) {
    done += item.state == "done" ? 1 : 0;
    redelivered += item.history.find("redelivered") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(done, kItems);
  EXPECT_LE(redelivered, kills);
  const std::map<std::string, int> arrived = RequestedTokens(run);
  // 300 different tokens in the log prove that no item was lost. Repeated requests do not enlarge
  // the map and are counted separately below.
  EXPECT_EQ(static_cast<int>(arrived.size()), kItems);
  int copies = 0;
  for (const auto& a : arrived) copies += a.second;
  // At least once; a second copy only where a kill fell between sending and recording.
  EXPECT_LE(copies - kItems, redelivered);
  std::printf("%d items, %d kills, %d redelivered, %d extra copies\n", kItems, kills, redelivered, copies - kItems);
}

TEST(OutboxDelivery, TwoWorkersDeliverAThousandItemsExactlyOnce) {
  orvtest::TempDir dir;
  const std::string path = dir.File("outbox.db");
  auto store = OpenStore(path);
  ASSERT_TRUE(store);
  const std::string run = orvtest::UniqueToken("outbox-two");
  const int kItems = 1000;
  const long long now = OutboxSystemClock();
  for (int i = 0; i < kItems; ++i) {
    Submit(*store, "web", WebPayload(run + "-" + std::to_string(i)), now);
  }
  // Both children are started before either is waited for, so that they compete for the same
  // items.
  const pid_t first = StartWorkerProcess(path), second = StartWorkerProcess(path);
  EXPECT_EQ(WaitChild(first), 0);
  EXPECT_EQ(WaitChild(second), 0);
  std::vector<OutboxItem> done;
  ASSERT_EQ(store->List("done", &done), 0);
  EXPECT_EQ(static_cast<int>(done.size()), kItems);
  const std::map<std::string, int> arrived = RequestedTokens(run);
  // The two checks belong together: the number of tokens rules out a lost item, and the count of 1
  // for each rules out a second delivery.
  EXPECT_EQ(static_cast<int>(arrived.size()), kItems);
  for (const auto& a : arrived) EXPECT_EQ(a.second, 1) << a.first;
}

}  // namespace

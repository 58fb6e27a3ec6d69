// Every address of a name: the attempt order (RFC 8305 4), and connects in a private mount
// namespace where "dualname" resolves to ::1 and then 127.0.0.1, with the server on one of
// them, on neither, or behind an address that never answers (a full accept queue drops
// the SYN); mail and web through that name; and the EHLO address literal when this host's
// own name cannot be resolved (a private UTS namespace with a made-up host name).
#include "source/util/net/AddressRace.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "orvnotify/orvnotify.h"
#include "source/util/net/OrvSocket.hpp"
#include "source/util/net/SocketRef.hpp"
#include "support/PrivateHosts.hpp"
#include "tools/peers/ScriptedServer.hpp"
#include "tools/peers/SockAddr.hpp"

namespace {

// Stays empty when the private names are in place.
std::string g_skip;  // why the namespace tests cannot run here

// A failed setup fills g_skip instead of failing, so the tests that need the names are skipped and
// the attempt order test still runs.
class PrivateNames : public ::testing::Environment {
 public:
  // Runs before any test, while the process has one thread.
  void SetUp() override {
    if (!orvtest::UsePrivateHosts("::1 dualname\n127.0.0.1 dualname\n", &g_skip)) return;
    // The new UTS namespace keeps the made-up name away from the real host. 14 is the length of
    // "nohost.invalid", and the .invalid domain is reserved so that it never resolves.
    if (::unshare(CLONE_NEWUTS) != 0 || ::sethostname("nohost.invalid", 14) != 0) g_skip = "no UTS namespace";
  }
};
// Registered during static initialisation, ahead of the test run. GoogleTest owns the object and
// deletes it.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new PrivateNames);

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave only the helper.
#define NEED_PRIVATE_NAMES() \
  if (!g_skip.empty()) GTEST_SKIP() << g_skip

addrinfo Entry(int family) {
  addrinfo a{};
  a.ai_family = family;
  return a;
}

// The first usable family leads, the two then take turns, and what remains of the longer one
// follows in its given order: 6, 6, 6, 4 becomes 6, 4, 6, 6. Families other than IPv4 and IPv6 are
// dropped.
TEST(AddressRace, FamiliesAlternateFromTheFirstOne) {
  struct Case {
    std::vector<int> given;
    std::vector<int> tried;
  } cases[] = {
      {{AF_INET6, AF_INET6, AF_INET, AF_INET}, {AF_INET6, AF_INET, AF_INET6, AF_INET}},
      {{AF_INET, AF_INET6, AF_INET6}, {AF_INET, AF_INET6, AF_INET6}},
      {{AF_INET6, AF_INET6, AF_INET6, AF_INET}, {AF_INET6, AF_INET, AF_INET6, AF_INET6}},
      {{AF_INET}, {AF_INET}},
      {{AF_UNIX, AF_INET6}, {AF_INET6}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<addrinfo> list;
    for (int f : c.given) list.push_back(Entry(f));
    // Linked only once the vector is full, because push_back can move the entries and leave
    // ai_next pointing at freed memory.
    for (size_t i = 0; i + 1 < list.size(); ++i) list[i].ai_next = &list[i + 1];
    std::vector<int> tried;
    for (const addrinfo* a : address_race::AttemptOrder(list.empty() ? nullptr : &list[0])) tried.push_back(a->ai_family);
    EXPECT_EQ(tried, c.tried);
  }
  // Forty addresses of one family show that a long list is cut to kMaxAttempts.
  std::vector<addrinfo> many(40, Entry(AF_INET));
  for (size_t i = 0; i + 1 < many.size(); ++i) many[i].ai_next = &many[i + 1];
  EXPECT_EQ(address_race::AttemptOrder(&many[0]).size(), static_cast<size_t>(address_race::kMaxAttempts));
}

// Checks the ground the connect tests stand on: they count on ::1 being tried before 127.0.0.1.
TEST(AddressRace, TheNameResolvesToBothFamiliesIPv6First) {
  NEED_PRIVATE_NAMES();
  addrinfo hints{};
  // Asking for stream sockets gives one entry per address instead of one for each socket type. The
  // family stays open so that both come back.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  ASSERT_EQ(getaddrinfo("dualname", "80", &hints, &list), 0);
  std::vector<int> families;
  for (addrinfo* a = list; a != nullptr; a = a->ai_next) families.push_back(a->ai_family);
  freeaddrinfo(list);
  EXPECT_EQ(families, (std::vector<int>{AF_INET6, AF_INET}));
}

// A port free on both loopback addresses, so the other family's address refuses.
uint16_t PortFreeOnBoth() {
  for (int i = 0; i < 50; ++i) {
    orvtest::ScriptedServer probe("127.0.0.1");
    int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_storage ss{};
    socklen_t len = orvtest::MakeSockAddr("::1", probe.Port(), &ss);
    bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&ss), len) == 0;
    ::close(fd);
    if (free) return probe.Port();
  }
  return 0;
}

// Connects through the library's socket class and reports which address was reached.
// PrepareAddressInfo has to come before create, which needs the family of the prepared address.
// *peer is written only on success.
bool ConnectByName(uint16_t port, int timeoutMs, std::string* peer) {
  SocketRef s(OrvSocket::CreateInstance(0, nullptr, 0, nullptr, nullptr));
  s->setTimeOut(timeoutMs);
  s->PrepareAddressInfo("dualname", port);
  s->create(s->preparedFamily(), 0, OrvSocket::TYPE_STREAM, nullptr);
  if (!s->connect("dualname", port, 0)) return false;
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  ::getpeername(s->handle(), reinterpret_cast<sockaddr*>(&ss), &len);
  char text[64] = "";
  if (ss.ss_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&ss)->sin6_addr, text, sizeof text);
  else
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&ss)->sin_addr, text, sizeof text);
  *peer = text;
  return true;
}

TEST(AddressRace, TheServerOnEitherAddressIsReached) {
  NEED_PRIVATE_NAMES();
  for (const char* host : {"127.0.0.1", "::1"}) {
    uint16_t port = PortFreeOnBoth();
    ASSERT_NE(port, 0);
    orvtest::ScriptedServer server(host, port);
    // A script step queued before Start: the accepted connection is closed at once, as only the
    // connect matters here.
    server.Close();
    server.Start();
    std::string peer;
    EXPECT_TRUE(ConnectByName(port, 3000, &peer)) << host;
    EXPECT_EQ(peer, host);
    server.Join();
    // Exactly one connection arrives, although the name has two addresses.
    EXPECT_EQ(server.Accepted(), 1) << host;
  }
}

TEST(AddressRace, ASilentFirstAddressGivesWayToTheNext) {
  NEED_PRIVATE_NAMES();
  uint16_t port = PortFreeOnBoth();
  ASSERT_NE(port, 0);
  // ::1 listens with a queue of one that is already full: its SYNs go unanswered.
  int silent = ::socket(AF_INET6, SOCK_STREAM, 0);
  sockaddr_storage ss{};
  socklen_t len = orvtest::MakeSockAddr("::1", port, &ss);
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&ss), len), 0);
  // On Linux a backlog of 0 still lets one finished connection wait to be accepted, and nothing
  // here accepts it.
  ASSERT_EQ(::listen(silent, 0), 0);
  std::vector<int> fillers;
  // The first filler takes the single place and the second makes sure it is full. They are
  // non-blocking because a connect to the full queue would hang; the sleep below gives the first
  // handshake time to finish.
  for (int i = 0; i < 2; ++i) {
    int f = ::socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(f, reinterpret_cast<sockaddr*>(&ss), len);
    fillers.push_back(f);
  }
  ::usleep(100 * 1000);
  orvtest::ScriptedServer server("127.0.0.1", port);
  server.Close();
  server.Start();
  std::string peer;
  // Here ::1 neither accepts nor refuses, so success within 5 s means that the next address was
  // tried without the silent one using up the whole limit.
  EXPECT_TRUE(ConnectByName(port, 5000, &peer));
  EXPECT_EQ(peer, "127.0.0.1");
  server.Join();
  // Closed only after the connect is over: without the listener, ::1 would refuse at once instead
  // of staying silent.
  for (int f : fillers) ::close(f);
  ::close(silent);
}

// Nothing listens on the port, so both addresses refuse. The failure has to show both as the
// socket's internal code and as the library's public one.
TEST(AddressRace, NoAddressAnsweringFailsWithTheConnectCode) {
  NEED_PRIVATE_NAMES();
  uint16_t port = PortFreeOnBoth();
  SocketRef s(OrvSocket::CreateInstance(0, nullptr, 0, nullptr, nullptr));
  s->setTimeOut(3000);
  s->PrepareAddressInfo("dualname", port);
  s->create(s->preparedFamily(), 0, OrvSocket::TYPE_STREAM, nullptr);
  EXPECT_FALSE(s->connect("dualname", port, 0));
  EXPECT_EQ(s->internalError(), OrvSocket::ERR_CONNECT);
  EXPECT_EQ(s->LastError(), ORV_SOCK_CONNECT_FAILED);
}

TEST(AddressRace, MailAndWebReachAServerOnTheSecondAddress) {
  NEED_PRIVATE_NAMES();
  uint16_t port = PortFreeOnBoth();
  orvtest::ScriptedServer smtp("127.0.0.1", port);
  // The EHLO reply has two lines: "250-" says that more follows and "250 " ends it.
  smtp.Send("220 mail ESMTP\r\n").ExpectLine().Send("250-mail\r\n250 HELP\r\n");
  // These answer the sender, the recipient and the DATA command, in that order.
  for (const char* reply : {"250 ok\r\n", "250 ok\r\n", "354 go\r\n"}) smtp.ExpectLine().Send(reply);
  // The message ends at a line with a single dot; the line after it is QUIT, answered with 221.
  smtp.ExpectUntil("\r\n.\r\n").Send("250 queued\r\n").ExpectLine().Send("221 bye\r\n").Close();
  smtp.Start();
  SetEMailTimeout(5000);
  EXPECT_EQ(SendEMail("dualname", port, "s", "a@orv.test", "b@orv.test", "text", nullptr, "us-ascii", nullptr, 0), 0);
  smtp.Join();
  // This host's name resolves nowhere here: EHLO names the local address instead.
  ASSERT_FALSE(smtp.Lines().empty());
  EXPECT_EQ(smtp.Lines()[0], "EHLO [127.0.0.1]");

  port = PortFreeOnBoth();
  orvtest::ScriptedServer web("127.0.0.1", port);
  web.ExpectUntil("\r\n\r\n").Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok").Close();
  web.Start();
  char body[16];
  int length = sizeof body;
  EXPECT_EQ(WebNotify("dualname", port, 0, WEB_METHOD_GET, "/x", PROXY_NONE, nullptr, 0, nullptr, nullptr, nullptr,
                      nullptr, body, &length, nullptr, nullptr, 0, 5),
            0);
  web.Join();
  // The Host header carries the name and port that the caller gave, not the address that was
  // reached.
  EXPECT_NE(web.Received().find("Host: dualname:" + std::to_string(port) + "\r\n"), std::string::npos)
      << web.Received();
}

// The host is a literal, but the test still needs the private names: only an unresolvable host
// name makes EHLO fall back to an address.
TEST(AddressRace, EhloOverIPv6NamesAnIPv6Literal) {
  NEED_PRIVATE_NAMES();
  orvtest::ScriptedServer smtp("::1");
  smtp.Send("220 mail ESMTP\r\n").ExpectLine().Send("250 mail\r\n");
  for (const char* reply : {"250 ok\r\n", "250 ok\r\n", "354 go\r\n"}) smtp.ExpectLine().Send(reply);
  smtp.ExpectUntil("\r\n.\r\n").Send("250 queued\r\n").ExpectLine().Send("221 bye\r\n").Close();
  smtp.Start();
  EXPECT_EQ(SendEMail("::1", smtp.Port(), "s", "a@orv.test", "b@orv.test", "text", nullptr, "us-ascii", nullptr, 0), 0);
  smtp.Join();
  ASSERT_FALSE(smtp.Lines().empty());
  // SMTP puts the tag "IPv6:" before such a literal, so "::1" becomes "IPv6:::1" with three colons
  // in a row.
  EXPECT_EQ(smtp.Lines()[0], "EHLO [IPv6:::1]");
}

}  // namespace

// Name lookups within the call's time: net::Resolve itself, and a whole call of each
// channel that looks a name up, in a network of the test's own whose DNS server never
// answers (SilentDns.hpp). There the system resolver alone would wait 2 x 5 s for a
// name; a call with a 2 s budget must end with its channel's time-out code in about
// that, while a name the hosts file knows still resolves.
// labels: concurrency
#include "source/util/net/Resolver.hpp"

#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "orvnotify/orvnotify.h"
#include "support/SilentDns.hpp"

namespace {

auto* const g_network = static_cast<orvtest::SilentDnsEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new orvtest::SilentDnsEnvironment("127.0.0.1 known.test\n")));

#define NEED_SILENT_NETWORK() \
  if (!g_network->Skip().empty()) GTEST_SKIP() << g_network->Skip()

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

addrinfo StreamHints() {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  return hints;
}

TEST(Resolver, AnAddressLiteralIsItsOwnAnswerEvenWithNoTimeLeft) {
  const Deadline spent = Deadline::In(1);
  while (!spent.Expired()) {
  }
  for (const char* literal : {"127.0.0.1", "::1", "[::1]"}) {
    AddrInfoList list;
    const int rc = net::Resolve(literal, "25", StreamHints(), spent, &list);
    if (literal[0] == '[') {
      EXPECT_EQ(rc, net::kResolveTimedOut) << "a bracketed form is no literal, so a name: " << literal;
      continue;
    }
    ASSERT_EQ(rc, 0) << literal;
    ASSERT_TRUE(list) << literal;
    EXPECT_EQ(list->ai_family, literal[0] == ':' ? AF_INET6 : AF_INET) << literal;
  }
}

// RFC 6761 section 6.4: such names never resolve, so no name server is asked and no
// time is needed.
TEST(Resolver, AnInvalidNameHasItsAnswerAtOnce) {
  const Deadline spent = Deadline::In(1);
  while (!spent.Expired()) {
  }
  for (const char* name : {"invalid", "no-such-host.invalid", "a.b.INVALID.", "x.Invalid"}) {
    AddrInfoList list;
    EXPECT_EQ(net::Resolve(name, "25", StreamHints(), spent, &list), EAI_NONAME) << name;
    EXPECT_FALSE(list) << name;
  }
  for (const char* name : {"invalid.test", "notinvalid", "x.invalidx"}) EXPECT_FALSE(net::IsInvalidName(name)) << name;
}

TEST(Resolver, ANameTheHostsFileKnowsResolvesWithinADeadline) {
  NEED_SILENT_NETWORK();
  AddrInfoList list;
  ASSERT_EQ(net::Resolve("known.test", "80", StreamHints(), Deadline::In(2000), &list), 0);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->ai_family, AF_INET);
  EXPECT_EQ(reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr.s_addr, htonl(INADDR_LOOPBACK));
}

TEST(Resolver, ANameDnsLeavesUnansweredEndsAtTheDeadline) {
  NEED_SILENT_NETWORK();
  // Several abandoned lookups at once: each runs on to the resolver's own end after its
  // caller has gone, and frees what it got (the sanitizers watch this).
  for (int round = 0; round < 3; ++round) {
    AddrInfoList list;
    const auto start = Clock::now();
    EXPECT_EQ(net::Resolve("silent.test", "80", StreamHints(), Deadline::In(300), &list), net::kResolveTimedOut);
    EXPECT_FALSE(list);
    EXPECT_LT(MsSince(start), 1500);
  }
}

// A whole call to a name in the silent network, with a 2 s budget, per channel; and the
// same call to a name in the hosts file ends as it does to the address literal.
TEST(Resolver, EveryChannelEndsWithinItsTimeoutWhenDnsIsSilent) {
  NEED_SILENT_NETWORK();
  struct Case {
    const char* channel;
    const char* url;  // %s: the host
    int family;       // the channel's result codes: family + the socket's time-out code
  } cases[] = {
      {"mail", "smtp://%s:2525/?from=a@x.test&to=b@x.test&tls=none", ORVNOTIFY_FAMILY_MAIL},
      {"web", "http://%s:8080/hook", ORVNOTIFY_FAMILY_WEB},
      {"trap", "snmp://%s:1162/", ORVNOTIFY_FAMILY_SNMP},
      {"syslog", "event://%s/?source=resolver-test", ORVNOTIFY_FAMILY_EVENT},
  };
  auto send = [](const Case& c, const char* host, long long* ms) {
    char url[256];
    std::snprintf(url, sizeof url, c.url, host);
    const std::string request =
        std::string(R"({"dest": ")") + url + R"(", "title": "t", "body": "b", "timeout": 2})";
    const auto start = Clock::now();
    const int rc = ORVNotifySendJSON(request.c_str());
    *ms = MsSince(start);
    return rc;
  };
  for (const Case& c : cases) {
    long long ms = 0;
    EXPECT_EQ(send(c, "silent.test", &ms), c.family + ORV_SOCK_TIMEOUT) << c.channel;
    EXPECT_LT(ms, 3500) << c.channel << ": the 2 s budget, with slack";
    long long literalMs = 0;
    const int literal = send(c, "127.0.0.1", &literalMs);
    EXPECT_EQ(send(c, "known.test", &ms), literal) << c.channel;
    EXPECT_NE(literal, c.family + ORV_SOCK_TIMEOUT) << c.channel;
    EXPECT_LT(ms, 2000) << c.channel;
  }
}

}  // namespace

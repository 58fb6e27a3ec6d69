// Each channel names why it could not reach its peer in its own family's codes: a name
// that does not resolve, a connection that cannot be made. Only loopback and names
// under .invalid (RFC 6761), which never resolve.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "orvnotify/CORVNotify.hpp"
#include "orvnotify/CSMTPChannel.hpp"
#include "orvnotify/orvnotify.h"
#include "tools/peers/ScriptedServer.hpp"

namespace {

using orvtest::ScriptedServer;

// A loopback port that was free a moment ago and has no listener now.
unsigned short ClosedPort() {
  ScriptedServer probe;
  return probe.Port();
}

int Mail(const char* host, unsigned short port) {
  return SendEMail(host, port, "s", "f@x.test", "t@x.test", "m", nullptr, "us-ascii", nullptr, 0);
}

int Channel(const char* host, unsigned short port) {
  CSMTPChannel* channel = CORVNotify::EstabChannelSMTP("f@x.test", 0, "t@x.test", 0, host, port, nullptr, nullptr);
  if (channel == nullptr) return CORVNotify::GetError();
  channel->SetTimeout(5);
  channel->SendMessage("m", 1);
  int rc = channel->RecvResponse();
  channel->Release();
  return rc;
}

int Web(const char* host, unsigned short port) {
  return WebNotify(host, port, 0, 0, "/", 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, 0, 5);
}

TEST(ConnectFailures, EachChannelNamesTheCause) {
  struct Row {
    const char* what;
    std::function<int()> call;
    int rc;
  } rows[] = {
      {"mail, name", [] { return Mail("no-such-host.invalid", 25); }, -4000006},
      {"mail, refused", [] { return Mail("127.0.0.1", ClosedPort()); }, -4000008},
      {"mail channel, name", [] { return Channel("no-such-host.invalid", 25); }, -4000006},
      {"mail channel, refused", [] { return Channel("127.0.0.1", ClosedPort()); }, -4000008},
      {"web, name", [] { return Web("no-such-host.invalid", 80); }, -8000006},
      {"web, refused", [] { return Web("127.0.0.1", ClosedPort()); }, -8000008},
      {"trap, name", [] { return SendSNMPTrap("no-such-host.invalid", 1, "public", "text", nullptr); }, -5000006},
  };
  for (const Row& row : rows) EXPECT_EQ(row.call(), row.rc) << row.what << ": " << ORVNotifyResultText(row.call());
}

}  // namespace

// Channels against hostile scripted peers on loopback: peers that drip their replies,
// fall silent, lie about lengths or answer with the wrong code at the wrong step. Each
// row gives the peer's script, the call, the result code it must give and the bound the
// call must end within (its own time-out rule plus slack). The bound is a property of
// the call, not a speed measurement.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "orvnotify/CORVNotify.hpp"
#include "orvnotify/CSMTPChannel.hpp"
#include "orvnotify/CSMTPMail.hpp"
#include "orvnotify/orvnotify.h"
#include "support/ScriptedServer.hpp"

namespace {

using orvtest::ScriptedServer;
using Clock = std::chrono::steady_clock;

constexpr int kReplyMs = 1000;  // the mail object's time-out per reply
constexpr int kSlackMs = 1500;

const char kGreeting[] = "220 mail.orv.test ESMTP ready\r\n";

// The mail object: one short message (EHLO, MAIL, RCPT, DATA, data, QUIT).
int MailObject(uint16_t port) {
  CSMTPMail mail("127.0.0.1", static_cast<short>(port), "utf-8");
  mail.SetTimeout(kReplyMs);
  return mail.SendMail("from@x.test", "rcpt@x.test", "subject", "body", nullptr, nullptr);
}

// The e-mail channel (time-out in seconds): the result it keeps for RecvResponse.
int MailChannel(uint16_t port) {
  CSMTPChannel* c = CORVNotify::EstabChannelSMTP("f@x.test", 0, "t@x.test", 0, "127.0.0.1", port, nullptr, nullptr);
  if (c == nullptr) return 1;
  c->SetTimeout(1);
  int rc = c->SendMail("s", 1, "m", 1, nullptr);
  int kept = c->RecvResponse();
  c->Release();
  return rc != 0 ? rc : kept;
}

// One web notification (GET, or POST with data), time-out 1 s for the whole of it.
int Web(uint16_t port, const char* post = nullptr) {
  char body[256];
  int length = sizeof body;
  unsigned postLength = post != nullptr ? static_cast<unsigned>(std::char_traits<char>::length(post)) : 0;
  return WebNotify("127.0.0.1", port, 0, post != nullptr ? WEB_METHOD_POST : WEB_METHOD_GET, "n", 0, nullptr, 0,
                   nullptr, nullptr, nullptr, nullptr, body, &length, nullptr, post, postLength, 1);
}

struct Row {
  const char* name;
  std::function<void(ScriptedServer&)> script;
  std::function<int(uint16_t)> call;
  int expected;
  int boundMs;  // the call's own rule for how long it may take
};

void RunRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedServer server;
    row.script(server);
    server.Start();
    auto start = Clock::now();
    EXPECT_EQ(row.call(server.Port()), row.expected);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(row.boundMs + kSlackMs));
    server.Join();
  }
}

TEST(HostilePeers, DrippingPeersCannotStretchACall) {
  const std::string ehlo(20, 'x');
  RunRows({
      {"SMTP greeting a byte at a time",
       [](ScriptedServer& s) { s.SendInPieces(std::string(kGreeting), 1, 100); },
       MailObject, ORV_MAIL_TIMEOUT, kReplyMs},
      {"SMTP 250- lines, slowly, under EHLO",
       [](ScriptedServer& s) {
         s.Send(kGreeting).ExpectLine();
         for (int i = 0; i < 8; ++i) s.Send("250-LINE" + std::to_string(i) + "\r\n").Pause(300);
         s.Send("250 HELP\r\n");
       },
       MailObject, ORV_MAIL_TIMEOUT, 2 * kReplyMs},
      {"SMTP channel, greeting a byte at a time",
       [](ScriptedServer& s) { s.SendInPieces("220 mail.orv.test ready\r\n", 1, 100); },
       MailChannel, ORV_MAIL_BAD_GREETING, 1000},
      {"web body a byte at a time",
       [](ScriptedServer& s) {
         s.ExpectUntil("\r\n\r\n").Send("HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n");
         s.SendInPieces(std::string(40, 'b'), 1, 100);
       },
       [](uint16_t port) { return Web(port); }, ORVNOTIFY_FAMILY_WEB + ORV_SOCK_TIMEOUT, 1000},
      {"web status line a byte at a time",
       [](ScriptedServer& s) { s.ExpectUntil("\r\n\r\n").SendInPieces("HTTP/1.1 200 OK\r\n", 1, 100); },
       [](uint16_t port) { return Web(port); }, ORVNOTIFY_FAMILY_WEB + ORV_SOCK_TIMEOUT, 1000},
  });
}

}  // namespace

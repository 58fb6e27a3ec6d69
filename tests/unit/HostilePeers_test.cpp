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
#include "tools/peers/ScriptedServer.hpp"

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
  std::function<void(const ScriptedServer&)> check = nullptr;  // what the peer must have seen
};

size_t Count(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// The last web body WebWithBody received.
std::string g_webBody;

int WebWithBody(uint16_t port) {
  char body[256];
  int length = sizeof body;
  int rc = WebNotify("127.0.0.1", port, 0, WEB_METHOD_GET, "n", 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, body,
                     &length, nullptr, nullptr, 0, 1);
  g_webBody.assign(body, rc == 0 ? static_cast<size_t>(length) : 0);
  return rc;
}

// The mail object's session up to the reply to the end of data.
void MailUpToData(ScriptedServer& s) {
  s.Send(kGreeting).ExpectLine().Send("250 hi\r\n");
  s.ExpectLine().Send("250 ok\r\n").ExpectLine().Send("250 ok\r\n").ExpectLine().Send("354 go\r\n");
  s.ExpectUntil("\r\n.\r\n");
}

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
    if (row.check) row.check(server);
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
      // The channel reads whole replies through the mail session: a greeting that does
      // not arrive within the time-out is a time-out.
      {"SMTP channel, greeting a byte at a time",
       [](ScriptedServer& s) { s.SendInPieces("220 mail.orv.test ready\r\n", 1, 100); },
       MailChannel, ORV_MAIL_TIMEOUT, 1000},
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

TEST(HostilePeers, RepliesThatLieAreNotTakenForSuccess) {
  const char kHead[] = "HTTP/1.1 200 OK\r\n";
  RunRows({
      {"SMTP 354 after the end of data",
       [](ScriptedServer& s) {
         MailUpToData(s);
         s.Send("354 go on\r\n").ExpectLine().Send("221 bye\r\n").Close();
       },
       MailObject, ORV_MAIL_UNEXPECTED_REPLY, 7 * kReplyMs},
      {"web Content-Length -1",
       [&](ScriptedServer& s) { s.ExpectUntil("\r\n\r\n").Send(std::string(kHead) + "Content-Length: -1\r\n\r\nx").Close(); },
       [](uint16_t port) { return Web(port); }, ORV_WEB_BAD_CONTENT_LENGTH, 1000},
      {"web two Content-Length values",
       [&](ScriptedServer& s) {
         s.ExpectUntil("\r\n\r\n").Send(std::string(kHead) + "Content-Length: 2\r\nContent-Length: 4\r\n\r\nokok").Close();
       },
       [](uint16_t port) { return Web(port); }, ORV_WEB_BAD_CONTENT_LENGTH, 1000},
  });
}

TEST(HostilePeers, SuccessIsNotReportedAsFailure) {
  RunRows({
      {"SMTP 250 to the data, then closed before QUIT is answered",
       [](ScriptedServer& s) {
         MailUpToData(s);
         s.Send("250 queued\r\n").ExpectLine().Close();
       },
       MailObject, 0, 7 * kReplyMs, [](const ScriptedServer& s) { EXPECT_EQ(s.Lines().back(), "QUIT"); }},
      {"web 308 is followed with the method kept",
       [](ScriptedServer& s) {
         s.ExpectUntil("event=1").Send("HTTP/1.1 308 Permanent Redirect\r\nLocation: /moved\r\nContent-Length: 0\r\n\r\n");
         s.ExpectUntil("event=1").Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok").ExpectLine();
       },
       [](uint16_t port) { return Web(port, "event=1"); }, 0, 1000,
       [](const ScriptedServer& s) { EXPECT_EQ(Count(s.Received(), "POST /moved HTTP/1.1"), 1u); }},
      {"web body delimited by the close, without Content-Type",
       [](ScriptedServer& s) { s.ExpectUntil("\r\n\r\n").Send("HTTP/1.1 200 OK\r\nServer: x\r\n\r\nall of it").Close(); },
       WebWithBody, 0, 1000, [](const ScriptedServer&) { EXPECT_EQ(g_webBody, "all of it"); }},
  });
}

// A POST goes once: a server that takes it and then stays silent or closes may have
// processed it.
TEST(HostilePeers, APostIsNeverSentTwice) {
  auto onePost = [](const ScriptedServer& s) {
    EXPECT_EQ(s.Accepted(), 1);
    EXPECT_FALSE(s.ConnectionWaiting());
    EXPECT_EQ(Count(s.Received(), "POST "), 1u);
  };
  RunRows({
      {"silent after the POST", [](ScriptedServer& s) { s.ExpectUntil("event=1").Pause(2500).Close(); },
       [](uint16_t port) { return Web(port, "event=1"); }, ORVNOTIFY_FAMILY_WEB + ORV_SOCK_TIMEOUT, 1000, onePost},
      {"closes after reading the POST", [](ScriptedServer& s) { s.ExpectUntil("event=1").Close(); },
       [](uint16_t port) { return Web(port, "event=1"); }, ORV_WEB_NO_EXCHANGE, 1000, onePost},
  });
}

}  // namespace

// orvnotify mail where a server misbehaves or an argument is over a limit: the exit
// status, the time the command took (its --timeout with slack), what reached the
// server and what standard error says. Scripted servers for the faults exim will not
// produce (slow drip, silence, 501 and 451 at RCPT); exim for the rest.
// peers: exim
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "support/MailCheck.hpp"
#include "tools/peers/ScriptedServer.hpp"
#include "support/TestEnv.hpp"

namespace {

using orvtest::ScriptedServer;

std::string Cli() { return std::getenv("ORVNOTIFY_CLI") ? std::getenv("ORVNOTIFY_CLI") : "orvnotify"; }

const char kGreeting[] = "220 mail.orv.test ESMTP ready\r\n";

std::string To(const ScriptedServer& s) {
  return Cli() + " mail --server 127.0.0.1:" + std::to_string(s.Port()) + " --from f@orv.test --timeout 2 --subject s";
}

TEST(MailCliBounds, ScriptedServers) {
  struct Row {
    const char* what;
    std::function<void(ScriptedServer&)> script;
    std::string arguments;
    int status;
    long maxMs;
    std::string stderrHas;
  };
  const Row rows[] = {
      {"every line answered slowly, each inside the per-read limit",
       [](ScriptedServer& s) {
         s.Pause(700).Send(kGreeting).ExpectLine().Pause(700).Send("250 hi\r\n").ExpectLine().Pause(700);
         s.Send("250 ok\r\n").ExpectLine().Pause(700).Send("250 ok\r\n").Close();
       },
       " --to t@orv.test x", 6, 2000 + 500, "-4000031"},
      {"silent after the greeting", [](ScriptedServer& s) { s.Send(kGreeting).ExpectLine().Pause(3000).Close(); },
       " --to t@orv.test x", 6, 2000 + 500, "-4000031"},
      {"501 at RCPT",
       [](ScriptedServer& s) {
         s.Send(kGreeting).ExpectLine().Send("250 hi\r\n").ExpectLine().Send("250 ok\r\n");
         s.ExpectLine().Send("501 5.1.3 bad recipient address syntax\r\n").ExpectLine().Send("221 bye\r\n").Close();
       },
       " --to t@orv.test x", 7, 2000, "server said: 501 5.1.3 bad recipient address syntax"},
      {"451 at RCPT",
       [](ScriptedServer& s) {
         s.Send(kGreeting).ExpectLine().Send("250 hi\r\n").ExpectLine().Send("250 ok\r\n");
         s.ExpectLine().Send("451 4.3.0 try again later\r\n").ExpectLine().Send("221 bye\r\n").Close();
       },
       " --to t@orv.test x", 7, 2000, "server said: 451 4.3.0 try again later"},
  };
  for (const Row& row : rows) {
    ScriptedServer s;
    row.script(s);
    s.Start();
    std::string out;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(orvtest::RunCommand(To(s) + row.arguments + " 2>&1", &out), row.status) << row.what << ": " << out;
    const long ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    EXPECT_LE(ms, row.maxMs + 700) << row.what;  // the process's own start on a loaded machine
    EXPECT_NE(out.find(row.stderrHas), std::string::npos) << row.what << ": " << out;
    s.StopListening();
    s.Join();
    // No HELO after an unanswered EHLO; nothing after a refusal but QUIT.
    for (const std::string& line : s.Lines()) EXPECT_NE(line.compare(0, 4, "HELO"), 0) << row.what;
    EXPECT_EQ(s.Received().find("DATA"), std::string::npos) << row.what;
  }
}

std::string Exim(const std::string& token, const std::string& port = "port") {
  return Cli() + " mail --server 127.0.0.1 --port " + orvtest::PeerValue("exim", port) + " --from cli@orv.test --to " +
         token + "@orv.test";
}

TEST(MailCliBounds, RefusedBeforeConnectingNamingTheAddress) {
  const std::string local65 = std::string(65, 'l') + "@orv.test";
  const std::string domain256 = "u@" + std::string(252, 'd') + ".org";
  const std::string token = orvtest::UniqueToken("paths");
  struct Row {
    std::string arguments;
    std::string named;
  } rows[] = {{" --to " + local65, local65}, {" --to " + token + "@orv.test," + domain256, domain256}};
  for (const Row& row : rows) {
    std::string out;
    EXPECT_EQ(orvtest::RunCommand(Cli() + " mail --server 127.0.0.1:" + orvtest::PeerValue("exim", "port") +
                                      " --from cli@orv.test" + row.arguments + " x 2>&1",
                                  &out),
              2)
        << out;
    EXPECT_NE(out.find("-4000065"), std::string::npos) << out;
    EXPECT_NE(out.find(row.named), std::string::npos) << out;
  }
  EXPECT_EQ(orvtest::FindDelivered(token, 0).count, 0);
}

// A login asked for where AUTH comes only after STARTTLS: refused, naming the option,
// and nothing delivered in the clear.
TEST(MailCliBounds, LoginWithoutStartTlsNamesTheOption) {
  const std::string token = orvtest::UniqueToken("needtls");
  std::string out;
  EXPECT_EQ(orvtest::RunCommand("ORVNOTIFY_MAIL_PASSWORD=orvsecret " + Exim(token, "starttls_port") +
                                    " --user orvuser x 2>&1",
                                &out),
            7)
      << out;
  EXPECT_NE(out.find("--tls starttls"), std::string::npos) << out;
  EXPECT_EQ(orvtest::FindDelivered(token, 0).count, 0);
}

// A 120 kB Subject and 2000 recipients in To: folded header lines, delivered. The other
// 1999 are refused by this server's policy (one copy in the maildir, not 2000), so the
// command says partial delivery.
TEST(MailCliBounds, LongSubjectAndManyRecipientsAreFoldedAndDelivered) {
  const std::string token = orvtest::UniqueToken("fold");
  std::string subject;
  while (subject.size() < 120 * 1024) subject += (subject.empty() ? "alarm " : " alarm ") + token;
  std::string to = token + "@orv.test";
  for (int i = 1; i < 2000; ++i) to += ",refused" + std::to_string(i) + "-" + token + "@orv.test";
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("subject"), subject);
  orvtest::WriteFile(dir.File("to"), to);
  std::string out;
  EXPECT_EQ(orvtest::RunCommand(Cli() + " mail --server 127.0.0.1:" + orvtest::PeerValue("exim", "port") +
                                    " --timeout 120 --from cli@orv.test --to \"$(cat " + dir.File("to") +
                                    ")\" --subject \"$(cat " + dir.File("subject") + ")\" body 2>&1",
                                &out),
            3)
      << out.substr(0, 2000);
  orvtest::DeliveredMail mail = orvtest::FindDelivered(token + "@orv.test", 1);
  EXPECT_EQ(mail.Get("defects"), "0");
  // python's email package unfolds: the subject reads as it was sent.
  const std::string got = mail.Get("header.Subject");
  EXPECT_EQ(got.size(), subject.size());
  EXPECT_TRUE(got == subject) << "the first difference at " << std::mismatch(got.begin(), got.end(), subject.begin()).first - got.begin();
}

// Text labelled UTF-8 that is not: refused the same way directly and through the outbox.
TEST(MailCliBounds, InvalidUtf8IsRefusedOnEveryPath) {
  orvtest::TempDir dir;
  const std::string token = orvtest::UniqueToken("badutf");
  std::string out;
  EXPECT_EQ(orvtest::RunCommand("LC_ALL=C.UTF-8 " + Exim(token) + " --subject \"$(printf 'caf\\303')\" x 2>&1", &out),
            2)
      << out;
  EXPECT_NE(out.find("not valid in its charset"), std::string::npos) << out;
  EXPECT_EQ(orvtest::RunCommand("LC_ALL=C.UTF-8 ORVNOTIFY_OUTBOX=" + dir.File("outbox.db") + " " + Cli() +
                                    " outbox add mail --server 127.0.0.1:" + orvtest::PeerValue("exim", "port") +
                                    " --from cli@orv.test --to " + token + "@orv.test --subject \"$(printf 'caf\\303')\" x 2>&1",
                                &out),
            2)
      << out;
  EXPECT_NE(out.find("not valid UTF-8"), std::string::npos) << out;
  EXPECT_EQ(orvtest::FindDelivered(token, 0).count, 0);
}

}  // namespace

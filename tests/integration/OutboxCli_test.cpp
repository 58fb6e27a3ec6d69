// orvnotify outbox against exim: add prints the id and keeps only references to
// secrets, run delivers (in one pass, or in the foreground until SIGTERM), list shows
// the items as JSON, retry brings a dead item back, purge removes finished ones.
// peers: exim
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "support/MailCheck.hpp"
#include "tools/peers/ScriptedServer.hpp"
#include "support/TestEnv.hpp"

namespace {

// A member of a listed item as text: a string's own text, a number in decimal.
std::string Member(const nlohmann::json& item, const char* name) {
  // at() throws when the member is missing, so a renamed field fails the test. An array or object
  // comes back as its JSON text, which can be searched as a string.
  const nlohmann::json& v = item.at(name);
  return v.is_string() ? v.get<std::string>() : v.dump();
}

std::string Cli() { return std::getenv("ORVNOTIFY_CLI") ? std::getenv("ORVNOTIFY_CLI") : "orvnotify"; }

// The store is new for each test, so ids start at 1; the tests rely on this when they expect "1"
// from add or call retry 1.
class OutboxCli : public ::testing::Test {
 protected:
  // Every command of a test works on the test's own store.
  std::string Outbox(const std::string& arguments) const {
    // No redirection is added here: callers append 2>&1 where they check error text, and others
    // pipe the command.
    return "ORVNOTIFY_OUTBOX=" + m_dir.File("outbox.db") + " " + Cli() + " outbox " + arguments;
  }
  // The command stops after the subject so that callers can append further options and then the
  // text, or "-" to take the text from standard input.
  std::string AddMail(const std::string& to, const std::string& token) const {
    return Outbox("add mail --server 127.0.0.1:" + orvtest::PeerValue("exim", "port") + " --from cli@orv.test --to " +
                  to + " --subject 'outbox " + token + "'");
  }
  // Uses EXPECT_EQ because the ASSERT macros return without a value and so compile only in void
  // functions.
  nlohmann::json List(const std::string& arguments) const {
    std::string out;
    EXPECT_EQ(orvtest::RunCommand(Outbox("list --json " + arguments), &out), 0) << out;
    return nlohmann::json::parse(out, nullptr, false);
  }
  orvtest::TempDir m_dir;
};

TEST_F(OutboxCli, AddPrintsTheIdAndRunDeliversWithThePasswordFromItsFile) {
  orvtest::WriteFile(m_dir.File("pw"), "orvsecret\n");
  const std::string token = orvtest::UniqueToken("outboxcli");
  std::string out;
  ASSERT_EQ(orvtest::RunCommand("echo 'from stdin' | " + AddMail(token + "@orv.test", token) +
                                    " --user orvuser --password-file " + m_dir.File("pw") + " --auth cram-md5 -",
                                &out),
            0)
      << out;
  // The comparison is exact: a script can take the whole output as the id.
  EXPECT_EQ(out, "1\n");
  // The store holds the path, never the password.
  EXPECT_EQ(orvtest::ReadFile(m_dir.File("outbox.db")).find("orvsecret"), std::string::npos);
  // A destination is the channel, host, port and recipient joined by colons.
  nlohmann::json queued = List("--state queued");
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(Member(queued[0], "destination"),
            "mail:127.0.0.1:" + orvtest::PeerValue("exim", "port") + ":" + token + "@orv.test");

  ASSERT_EQ(orvtest::RunCommand(Outbox("run --once -v 2>&1"), &out), 0) << out;
  // The attempt's line, and the dialogue with -v.
  EXPECT_NE(out.find("item 1 mail:127.0.0.1:" + orvtest::PeerValue("exim", "port") + ":" + token +
                     "@orv.test attempt 1: done"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("> RCPT TO: <" + token), std::string::npos) << out;
  orvtest::DeliveredMail mail = orvtest::FindDelivered(token);
  EXPECT_EQ(mail.Get("part.0.text"), "from stdin\n\n");
  // CRAM-MD5 needs the password itself, so this login shows that the worker read the file at
  // delivery.
  EXPECT_NE(orvtest::ArrivalLogLine(token).find("A=cram:orvuser"), std::string::npos);
  nlohmann::json done = List("--state done");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(Member(done[0], "attempts"), "1");
}

TEST_F(OutboxCli, AddRefusesWhatTheChannelWouldRefuse) {
  // Each row pairs the arguments with a piece of text the refusal must contain. Rows with s3cr3t
  // also check that the message does not repeat the secret, even when the URL holding it cannot be
  // parsed.
  struct Case {
    std::string arguments;
    const char* reason;
  } const kCases[] = {
      {"add mail --from a@orv.test --to b@orv.test", "server is missing"},
      {"add mail --server h --from a@orv.test --to b@orv.test --password x", "unknown option '--password'"},
      {"add mail --server h --from a@orv.test --to b@orv.test --auth ntlm", "auth takes auto, none, login, plain, cram-md5, xoauth2 or oauthbearer"},
      {"add web --host h", "exactly one URL or PATH is expected"},
      {"add web --json-data '{}' --data x http://h/", "give one of"},
      {"add -b x 'smtp://h/?from=a@orv.test'", "to is missing"},
      {"add -b x 'smtp://u:s3cr3t@h/?from=a@orv.test&to=b@orv.test'", "the outbox keeps no secret"},
      {"add -b x 'slack://T/B/s3cr3t'", "the outbox keeps no secret"},
      {"add -b x 'smtp://u:s3cr3t%zz@h/?from=a@orv.test&to=b@orv.test'", "bad percent-encoding in the password"},
      {"add -b x 'snmp://h/?version=9'", "version takes 1, 2c or 3"},
      {"add -b x fax", "no destination 'fax' in"},
      {"add", "Usage: orvnotify outbox add CHANNEL"},
      {"purge", "give one of --dead and --done"},
      {"purge --done --older-than 3w", "--older-than takes a duration"},
      {"retry x", "ID is an item number"},
      {"list --state lost", "--state takes queued, delivering, done or dead"},
      {"vanish", "unknown subcommand 'vanish'"},
  };
  // Status 2 marks a command refused for its arguments; the damaged store further down gives 1.
  for (const Case& c : kCases) {
    std::string out;
    EXPECT_EQ(orvtest::RunCommand(Outbox(c.arguments) + " 2>&1", &out), 2) << c.arguments;
    EXPECT_NE(out.find(c.reason), std::string::npos) << c.arguments << ": " << out;
    EXPECT_EQ(out.find("s3cr3t"), std::string::npos) << "a secret shown: " << out;
  }
  // None of the refused adds may leave an item behind.
  EXPECT_EQ(List("").size(), 0u);
}

TEST_F(OutboxCli, RunDeliversWhatIsAddedAndStopsOnSigterm) {
  // The script starts the worker, gives it half a second, adds the item and polls the done list up
  // to 100 times, 0.1 s apart. It then sends SIGTERM. Its last command is wait, so the script's
  // status is the worker's own.
  const std::string token = orvtest::UniqueToken("outboxrun");
  // The worker runs in the background; the item is added while it waits.
  orvtest::WriteFile(m_dir.File("run.sh"), Outbox("run") + " & pid=$!\nsleep 0.5\n" + AddMail(token + "@orv.test", token) +
                                               " 'while running' >/dev/null\nfor i in $(seq 100); do\n  " +
                                               Outbox("list --state done") +
                                               " | grep -q mail && break\n  sleep 0.1\ndone\n"
                                               "kill -TERM $pid\nwait $pid\n");
  std::string out;
  // The timeout ends a script whose worker ignores the signal; its status is then 124, not 0.
  EXPECT_EQ(orvtest::RunCommand("timeout 30 sh " + m_dir.File("run.sh") + " 2>&1", &out), 0) << out;
  EXPECT_EQ(orvtest::FindDelivered(token).count, 1);
}

TEST_F(OutboxCli, RetryBringsADeadItemBackAndPurgeRemovesFinishedOnes) {
  const std::string token = orvtest::UniqueToken("outboxretry");
  std::string out;
  // The peer refuses this recipient with a 550, and a single run is enough to make the item dead.
  ASSERT_EQ(orvtest::RunCommand(AddMail("refused-" + token + "@orv.test", token) + " text", &out), 0) << out;
  ASSERT_EQ(orvtest::RunCommand(Outbox("run --once"), &out), 0) << out;
  nlohmann::json dead = List("--state dead");
  ASSERT_EQ(dead.size(), 1u);
  EXPECT_NE(Member(dead[0], "last_text").find("550"), std::string::npos);
  EXPECT_EQ(orvtest::RunCommand(Outbox("retry 1"), &out), 0) << out;
  EXPECT_EQ(List("--state queued").size(), 1u);
  // The store holds item 1 alone, so an unknown id has to be an error.
  EXPECT_NE(orvtest::RunCommand(Outbox("retry 2 2>&1"), &out), 0);
  // The retried item is refused again, which gives purge a dead item to work on.
  ASSERT_EQ(orvtest::RunCommand(Outbox("run --once"), &out), 0) << out;
  // The item died moments ago, so the one-hour limit spares it; the purge without an age then
  // removes it.
  ASSERT_EQ(orvtest::RunCommand(Outbox("purge --dead --older-than 1h"), &out), 0) << out;
  EXPECT_EQ(out, "0 removed\n");
  ASSERT_EQ(orvtest::RunCommand(Outbox("purge --dead"), &out), 0) << out;
  EXPECT_EQ(out, "1 removed\n");
  EXPECT_EQ(List("").size(), 0u);
}

TEST_F(OutboxCli, SigtermWaitsForTheItemInHand) {
  // The server takes its time to accept the message: the stop request arrives meanwhile.
  orvtest::ScriptedServer server;
  // The server's lines answer, in order, the greeting, EHLO, MAIL, RCPT and DATA. After the final
  // dot it waits 1500 ms before accepting, and that pause is the window for the signal.
  server.Send("220 slow.test ESMTP\r\n").ExpectLine().Send("250 slow.test\r\n");
  server.ExpectLine().Send("250 ok\r\n").ExpectLine().Send("250 ok\r\n").ExpectLine().Send("354 go\r\n");
  server.ExpectUntil("\r\n.\r\n").Pause(1500).Send("250 queued\r\n").ExpectLine().Send("221 bye\r\n").Close();
  server.Start();
  std::string out;
  ASSERT_EQ(orvtest::RunCommand(Outbox("add mail --server 127.0.0.1:" + std::to_string(server.Port()) +
                                       " --from a@orv.test --to b@orv.test text"),
                                &out),
            0)
      << out;
  const std::string store = m_dir.File("outbox.db");
  const std::string cli = Cli();
  // Fork and exec make pid the worker itself, with no shell between, so the signal and the wait
  // status are the worker's. If exec fails, _exit leaves the child without running the test
  // program's exit handlers.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("ORVNOTIFY_OUTBOX", store.c_str(), 1);
    ::execl(cli.c_str(), cli.c_str(), "outbox", "run", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Once the final dot has arrived the server is in its pause, so the signal falls between sending
  // the message and its acceptance.
  ASSERT_TRUE(orvtest::WaitUntil([&] { return server.Received().find("\r\n.\r\n") != std::string::npos; }));
  ::kill(pid, SIGTERM);
  int status = -1;
  // With WNOHANG waitpid returns 0 while the worker runs and pid once it has ended. That call also
  // reaps it, so the second waitpid below is made only after a kill.
  const bool ended = orvtest::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
  if (!ended) ::kill(pid, SIGKILL), ::waitpid(pid, &status, 0);
  ASSERT_TRUE(ended);
  // A worker killed by the signal would fail WIFEXITED; it has to finish the item and exit by
  // itself with 0.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  server.Join();
  nlohmann::json done = List("--state done");
  ASSERT_EQ(done.size(), 1u);
  // The item was closed by its first attempt, not left open and sent again.
  EXPECT_EQ(Member(done[0], "history").find("redelivered"), std::string::npos);
}

TEST_F(OutboxCli, ADamagedStoreIsReportedNotCrashedOn) {
  // The file exists but is no database: 4096 bytes of the letter x. Listing, delivering, adding
  // and purging each have to report it with the same code.
  orvtest::WriteFile(m_dir.File("outbox.db"), std::string(4096, 'x'));
  for (const char* arguments : {"list", "run --once", "add web http://h/x", "purge --done"}) {
    std::string out;
    EXPECT_EQ(orvtest::RunCommand(Outbox(arguments) + " 2>&1", &out), 1) << arguments << ": " << out;
    EXPECT_NE(out.find("-2000047 the outbox database is damaged or is not an outbox"), std::string::npos)
        << arguments << ": " << out;
  }
}

}  // namespace

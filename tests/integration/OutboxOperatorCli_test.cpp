// What an operator does with the outbox from the command line, against loopback HTTP
// sinks: batch submit (all or nothing, the bad line named), idempotency keys across
// processes, file references made absolute and checked at add time, cancel and retry
// of the dead, --store beside ORVNOTIFY_OUTBOX, one line per attempt, a run's --config
// for dead_letter names, and a database of another program refused unchanged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include <nlohmann/json.hpp>
#include "support/HttpSink.hpp"
#include "support/TestEnv.hpp"

namespace {

// Each test gets a fresh fixture, hence an empty directory for its store and an HTTP sink of its
// own. Ids therefore begin at 1 in each test, which many expected outputs rely on.
class OutboxOperatorCli : public ::testing::Test {
 protected:
  // The arguments go to the shell as they are, so a caller can append redirections such as 2>&1 or
  // read from a file. Values with special characters need their own quotes.
  std::string Outbox(const std::string& arguments) const {
    return orvtest::CliPath() + " outbox --store " + m_dir.File("outbox.db") + " " + arguments;
  }
  // The extra text is placed behind the closing quote of the URL and must begin with a comma, as
  // in ,"key":"same-key".
  std::string WebLine(const std::string& path, const std::string& extra = "") const {
    return "{\"channel\":\"web\",\"url\":\"http://127.0.0.1:" + std::to_string(m_sink.Port()) + path + "\"" + extra +
           "}";
  }
  nlohmann::json List(const std::string& arguments = "") const {
    std::string out;
    EXPECT_EQ(orvtest::RunCommand(Outbox("list --json " + arguments), &out), 0) << out;
    // With exceptions turned off, output that is not JSON gives a discarded value instead of
    // throwing, and the caller's checks then report it.
    return nlohmann::json::parse(out, nullptr, false);
  }
  orvtest::TempDir m_dir;
  orvtest::HttpSink m_sink;
};

TEST_F(OutboxOperatorCli, ABatchIsQueuedWholeOrNotAtAllAndABadLineIsNamed) {
  // One bad third line per case, with the text expected in the error. They cover broken JSON, a
  // wrong type of request or key, missing fields, an unknown channel, a password given in plain
  // and a file that cannot be read.
  struct Case {
    std::string third;  // the third line of five
    const char* reason;
  } const kCases[] = {
      {"{\"channel\":\"web\",\"method\":\"GET\"}", "line 3: url is missing"},
      {"{\"channel\":\"web\",", "line 3: not JSON"},
      {"{\"channel\":\"fax\",\"to\":\"x\"}", "line 3: no channel 'fax'"},
      {"{\"url\":\"http://h/\"}", "line 3: dest (a URL or a configured name) is missing"},
      {"{\"dest\":\"smtp://h/?from=a@orv.test\",\"body\":\"x\"}", "line 3: to is missing"},
      {"[1,2]", "line 3: a request is a JSON object"},
      {"{\"channel\":\"web\",\"url\":\"http://h/\",\"key\":7}", "line 3: \"key\" must be"},
      {"{\"channel\":\"web\",\"url\":\"http://h/\",\"password\":\"x\"}", "line 3: \"password\" is not kept"},
      {"{\"channel\":\"web\",\"url\":\"http://h/\",\"password-file\":\"no-such-file\"}",
       "line 3: \"password_file\": cannot read "},
  };
  for (const Case& c : kCases) {
    // Two good lines stand before the bad one and one after it, behind a blank line. A command
    // that queued as it read would leave the first two in the store.
    orvtest::WriteFile(m_dir.File("batch.jsonl"),
                       WebLine("/1") + "\n" + WebLine("/2") + "\n" + c.third + "\n\n" + WebLine("/5") + "\n");
    std::string out;
    EXPECT_EQ(orvtest::RunCommand(Outbox("add --batch " + m_dir.File("batch.jsonl") + " 2>&1"), &out), 2) << c.third;
    EXPECT_NE(out.find(c.reason), std::string::npos) << c.third << ": " << out;
    EXPECT_NE(out.find("nothing was queued"), std::string::npos) << out;
  }
  // All nine cases used the same store, so one look at the end shows that none of them left an
  // item behind.
  EXPECT_EQ(List().size(), 0u);
  // Good lines from standard input: one id each, blank lines passed over.
  orvtest::WriteFile(m_dir.File("good.jsonl"), WebLine("/1") + "\n\n" + WebLine("/2") + "\r\n" + WebLine("/3"));
  std::string out;
  // The input mixes line endings on purpose: a blank line, one line ending in CR LF and a last
  // line without any line end. The ids 1 to 3 also show that the refused batches used none up.
  ASSERT_EQ(orvtest::RunCommand(Outbox("add --batch - < " + m_dir.File("good.jsonl")), &out), 0) << out;
  EXPECT_EQ(out, "1\n2\n3\n");
  EXPECT_EQ(List("--state queued").size(), 3u);
}

TEST_F(OutboxOperatorCli, AKeyQueuesOnceAcrossProcesses) {
  // Eight processes submit the same key at once, half by option, half in a batch line.
  std::string script;
  for (int i = 0; i < 8; ++i) {
    if (i % 2 == 0)
      script += Outbox("add web --key same-key --host 127.0.0.1 --port " + std::to_string(m_sink.Port()) + " /k") +
                " > " + m_dir.File("out" + std::to_string(i)) + " &\n";
    else
      script += "echo '" + WebLine("/k", ",\"key\":\"same-key\"") + "' | " + Outbox("add --batch -") + " > " +
                m_dir.File("out" + std::to_string(i)) + " &\n";
  }
  // Without the wait the shell could end while submits are still running, and the files read below
  // might be incomplete.
  script += "wait\n";
  orvtest::WriteFile(m_dir.File("keys.sh"), script);
  std::string out;
  // The timeout turns processes blocked on each other into a failure after 60 seconds. A plain
  // wait exits with 0 whatever its jobs returned, so the success of each submit is judged by its
  // output file.
  ASSERT_EQ(orvtest::RunCommand("timeout 60 sh " + m_dir.File("keys.sh") + " 2>&1", &out), 0) << out;
  std::set<std::string> ids;
  // The set folds equal outputs together. Eight times "1" leaves one member, while a second id or
  // a process that printed nothing would add another.
  for (int i = 0; i < 8; ++i) ids.insert(orvtest::ReadFile(m_dir.File("out" + std::to_string(i))));
  ASSERT_EQ(ids.size(), 1u) << out;
  EXPECT_EQ(*ids.begin(), "1\n");
  EXPECT_EQ(List().size(), 1u);
  // The key may come before the channel or after it.
  ASSERT_EQ(orvtest::RunCommand(Outbox("add --key other web --host 127.0.0.1 /o"), &out), 0) << out;
  // Id 2 follows directly on 1, so the seven repeated submits above used up no ids.
  EXPECT_EQ(out, "2\n");
  ASSERT_EQ(orvtest::RunCommand(Outbox("add web --host 127.0.0.1 /o --key=other"), &out), 0) << out;
  EXPECT_EQ(out, "2\n");
}

TEST_F(OutboxOperatorCli, AFileReferenceIsKeptAbsoluteAndMustBeReadableWhenAdded) {
  orvtest::WriteFile(m_dir.File("pw"), "secret\n");
  // Each file option of a channel command, given the relative name {}: what the store
  // keeps. One mechanism anchors them all, so a few forms stand for every field.
  struct Case {
    // The same placeholder stands for the name as typed in one field and for the stored path in
    // the other, so one pair of strings describes both sides.
    const char* add;     // {} for the file's name
    const char* stored;  // {} for its absolute path
  } const kCases[] = {
      {"web --host 127.0.0.1 --user u --password-file {} /p", R"("password_file":"{}")"},
      {"mail --server 127.0.0.1 --from a@orv.test --to b@orv.test --attach {} --attach ./{} x", R"("attach":["{}","{}"])"},
      {"web --host 127.0.0.1 --cacert {} /p", R"("cacert":"{}")"},
      {"web --host 127.0.0.1 -d @{} /p", R"("data":"@{}")"},
  };
  const auto with = [](std::string text, const std::string& file) {
    // The search goes on behind the inserted text, so it replaces each placeholder once and does
    // not look into the file name. "attach {} ./{}" with pw becomes "attach pw ./pw".
    for (size_t at = text.find("{}"); at != std::string::npos; at = text.find("{}", at + file.size()))
      text.replace(at, 2, file);
    return text;
  };
  size_t queued = 0;
  for (const Case& c : kCases) {
    std::string out;
    // The command runs inside the temporary directory because the name is relative. A worker
    // started elsewhere could not find "pw", which is why the store has to keep the full path.
    ASSERT_EQ(orvtest::RunCommand("cd " + m_dir.Path() + " && " + Outbox("add " + with(c.add, "pw")), &out), 0)
        << c.add << ": " << out;
    ++queued;
    // The payload is read straight from the database, newest item first, so the check sees what is
    // really stored and not what the program prints.
    EXPECT_EQ(orvtest::RunCommand("sqlite3 " + m_dir.File("outbox.db") + " 'SELECT payload FROM items ORDER BY id DESC LIMIT 1'",
                                  &out),
              0);
    // The expected text holds the full path in each place, so "./pw" must have lost its "./" and
    // "@pw" must have kept its "@" in front of the path.
    EXPECT_NE(out.find(with(c.stored, m_dir.File("pw"))), std::string::npos) << c.add << ": " << out;
    // A file that is not there: exit 2, the line names the key and the file, nothing queued.
    EXPECT_EQ(orvtest::RunCommand("cd " + m_dir.Path() + " && " + Outbox("add " + with(c.add, "missing") + " 2>&1"), &out),
              2)
        << c.add << ": " << out;
    // The message names the file as the operator typed it and not by its absolute path.
    EXPECT_NE(out.find("cannot read missing"), std::string::npos) << c.add << ": " << out;
  }
  EXPECT_EQ(List().size(), queued);
}

TEST_F(OutboxOperatorCli, CancelRetryDeadAndOneLinePerAttempt) {
  // This second sink has its own port and so counts as another destination than m_sink. It answers
  // 404 for /gone and 200 for other paths.
  orvtest::HttpSink refusing([](const orvtest::HttpSink::Request& r) {
    orvtest::HttpSink::Answer answer;
    answer.status = r.path == "/gone" ? 404 : 200;
    return answer;
  });
  const std::string port = std::to_string(refusing.Port());
  std::string out;
  // Items 1 and 2 go to the refusing sink and item 3 to m_sink, so item 3 does not have to wait
  // for the other two.
  for (const char* path : {"/gone", "/cancelled", "/fine"})
    ASSERT_EQ(orvtest::RunCommand(Outbox(std::string("add web --host 127.0.0.1 --port ") +
                                         (std::string(path) == "/fine" ? std::to_string(m_sink.Port()) : port) + " " +
                                         path),
                                  &out),
              0);
  // Item 2 waits behind item 1 (one destination): cancelled before its turn.
  ASSERT_EQ(orvtest::RunCommand(Outbox("cancel 2"), &out), 0) << out;
  EXPECT_EQ(out, "2 cancelled\n");
  // A second cancel exits with 1, because the request is well formed but the item is no longer
  // queued. Wrong usage exits with 2, as the loop at the end shows.
  EXPECT_EQ(orvtest::RunCommand(Outbox("cancel 2 2>&1"), &out), 1);
  EXPECT_NE(out.find("item 2 is not queued"), std::string::npos) << out;
  ASSERT_EQ(orvtest::RunCommand(Outbox("run --once --concurrency 2"), &out), 0) << out;
  // With two deliveries at a time, items 1 and 3 may finish in either order, so each line is
  // searched for on its own.
  EXPECT_NE(out.find("item 1 web:http://127.0.0.1:" + port + " attempt 1: dead: -8200404"), std::string::npos) << out;
  EXPECT_NE(out.find("item 3 web:http://127.0.0.1:" + std::to_string(m_sink.Port()) + " attempt 1: done\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("item 2"), std::string::npos) << out;
  // --dead brings back the dead but not the cancelled.
  ASSERT_EQ(orvtest::RunCommand(Outbox("retry --dead"), &out), 0) << out;
  EXPECT_EQ(out, "1 retried\n");
  const nlohmann::json queued = List("--state queued");
  ASSERT_EQ(queued.size(), 1u);
  // Comparing the JSON text also checks the type: a number gives 1, while a string would give "1"
  // with its quotes.
  EXPECT_EQ(queued[0]["id"].dump(), "1");
  const nlohmann::json dead = List("--state dead");
  ASSERT_EQ(dead.size(), 1u);
  // A cancelled item is listed as dead as well. The code -2000062 sets it apart from the refused
  // one, and it is still there after the retry.
  EXPECT_EQ(dead[0]["last_code"].dump(), "-2000062");
  for (const char* arguments : {"cancel", "cancel x", "retry --dead 1"}) {
    EXPECT_EQ(orvtest::RunCommand(Outbox(arguments) + " >/dev/null 2>&1"), 2) << arguments;
  }
}

TEST_F(OutboxOperatorCli, RunLooksUpADeadLetterInItsConfigFile) {
  orvtest::HttpSink refusing([](const orvtest::HttpSink::Request&) {
    orvtest::HttpSink::Answer answer;
    answer.status = 404;
    return answer;
  });
  // The failing destination names the other one as its dead letter. Both stand in the same file,
  // so the name can be resolved only if the run has read that file.
  const std::string config = m_dir.File("destinations.toml");
  orvtest::WriteFile(config, "[destinations.broken]\nurl = \"http://127.0.0.1:" + std::to_string(refusing.Port()) +
                                 "/broken\"\ndead_letter = \"ops\"\n[destinations.ops]\nurl = \"http://127.0.0.1:" +
                                 std::to_string(m_sink.Port()) + "/ops\"\n");
  // The default file is not there: only --config names the destinations.
  const std::string noDefault = "XDG_CONFIG_HOME=" + m_dir.File("elsewhere") + " ";
  std::string out;
  ASSERT_EQ(orvtest::RunCommand(noDefault + Outbox("add --config " + config + " -t 'disk full' broken"), &out), 0)
      << out;
  // The add queued one item, yet this single run reports two: the death of item 1 creates item 2
  // for "ops", and the run delivers that as well before it ends.
  ASSERT_EQ(orvtest::RunCommand(noDefault + Outbox("run --once --config " + config), &out), 0) << out;
  EXPECT_NE(out.find("item 1 web:http://127.0.0.1:" + std::to_string(refusing.Port()) + " attempt 1: dead"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("item 2 web:http://127.0.0.1:" + std::to_string(m_sink.Port()) + " attempt 1: done"),
            std::string::npos)
      << out;
  // One request at m_sink, with the path /ops, shows that the dead letter went out once and that
  // the original did not go there.
  ASSERT_EQ(m_sink.Requests().size(), 1u);
  EXPECT_EQ(m_sink.Requests()[0].path, "/ops");
  EXPECT_EQ(orvtest::RunCommand(noDefault + Outbox("run --once --config " + m_dir.File("missing.toml") + " 2>&1"), &out),
            2);
  EXPECT_NE(out.find(m_dir.File("missing.toml") + ": cannot be read"), std::string::npos) << out;
}

TEST_F(OutboxOperatorCli, StoreOptionStandsBesideTheEnvironmentVariable) {
  std::string out;
  // --store wins over ORVNOTIFY_OUTBOX; without it the variable holds.
  ASSERT_EQ(orvtest::RunCommand("ORVNOTIFY_OUTBOX=" + m_dir.File("env.db") + " " +
                                    Outbox("add web --host 127.0.0.1 /s"),
                                &out),
            0);
  EXPECT_EQ(List().size(), 1u);
  // Without --store the command opens the database the variable names. Its empty list shows that
  // the add above wrote nothing there.
  ASSERT_EQ(orvtest::RunCommand("ORVNOTIFY_OUTBOX=" + m_dir.File("env.db") + " " + orvtest::CliPath() +
                                    " outbox list",
                                &out),
            0);
  EXPECT_EQ(out, "");
  // Here --store is the last word of the command, so no value follows it.
  EXPECT_EQ(orvtest::RunCommand(orvtest::CliPath() + " outbox list --store 2>&1", &out), 2);
  EXPECT_NE(out.find("option '--store' needs a value"), std::string::npos) << out;
}

TEST_F(OutboxOperatorCli, ADatabaseOfAnotherProgramIsRefusedUnchanged) {
  const std::string path = m_dir.File("other.db");
  // The foreign table has the name the outbox itself uses but other columns, so finding a table
  // called items is not enough to accept a database.
  ASSERT_EQ(orvtest::RunCommand("sqlite3 " + path + " 'CREATE TABLE items(x); INSERT INTO items VALUES (1)'"), 0);
  const std::string before = orvtest::ReadFile(path);
  // The commands include one that just reads and others that would write. Each has to refuse
  // before it touches the file.
  for (const char* arguments : {"list", "add web --host h /x", "run --once", "retry --dead"}) {
    std::string out;
    EXPECT_EQ(orvtest::RunCommand(orvtest::CliPath() + " outbox --store " + path + " " + arguments + " 2>&1", &out), 1)
        << arguments;
    EXPECT_NE(out.find("-2000061 the file is a database of another program"), std::string::npos) << out;
  }
  // The whole file is compared byte for byte, so an added table or a changed setting in its header
  // would be noticed too.
  EXPECT_EQ(orvtest::ReadFile(path), before);
}

}  // namespace

// Everything the command line can send can be queued: each channel form of 'outbox add'
// takes the options of its direct command, and 'outbox run --once' delivers them to the
// real servers: STARTTLS and implicit-TLS mail with the test CA, https webhooks with a
// private CA and JSON or file bodies, SNMP v1, v2c and v3 traps and informs.
// peers: exim apache2 snmptrapd
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "support/MailCheck.hpp"
#include "support/SnmptrapdLog.hpp"
#include "support/TestEnv.hpp"

namespace {

using orvtest::PeerValue;

// Gtest builds a new fixture for each test, so every test has its own store and secret files in
// m_dir. The peers and their logs are shared, which is why the tests put a unique token in what
// they send and search for that token.
class OutboxChannels : public ::testing::Test {
 protected:
  // The commands name these files by path, so they have to stay in place from the add until the
  // run that delivers the item.
  void SetUp() override {
    orvtest::WriteFile(m_dir.File("auth"), "authpassword1\n");
    orvtest::WriteFile(m_dir.File("priv"), "privpassword1\n");
    orvtest::WriteFile(m_dir.File("pw"), "orvsecret\n");
  }
  // The worker's engine is the one the peer knows for this program (v3 traps).
  std::string Outbox(const std::string& arguments, const std::string& input = "/dev/null") const {
    // The assignments stand before the program and hold for this one command. Standard input is
    // /dev/null unless a test gives a file, so a command that reads it meets end of file instead
    // of waiting. Standard error joins the output, so a refusal's text can be checked and a failed
    // assertion can print it.
    return "ORVNOTIFY_OUTBOX=" + m_dir.File("outbox.db") +
           " ORVNOTIFY_SNMP_ENGINE_ID=" + PeerValue("snmptrapd", "engineid-cli") +
           " ORVNOTIFY_REGISTRY_DIR=" + PeerValue("snmptrapd", "registry") + " " + orvtest::CliPath() + " outbox " +
           arguments + " <" + input + " 2>&1";
  }
  // ASSERT_EQ in a helper returns from the helper alone: after a failed add the test goes on, and
  // the item is then also short in the later counts.
  void Add(const std::string& arguments) const {
    std::string out;
    ASSERT_EQ(orvtest::RunCommand(Outbox("add " + arguments), &out), 0) << arguments << ": " << out;
  }
  orvtest::TempDir m_dir;
};

// Polls for about 5 seconds (50 reads, 100 ms apart), since the log line may appear after the
// client has its answer. The whole log is searched, older lines included, so the text needs a
// unique token.
bool AccessLogged(const std::string& text) {
  for (int i = 0; i < 50; ++i) {
    if (orvtest::ReadFile(PeerValue("apache2", "access_log")).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Queues nine items, checks the listing while all of them wait, delivers them in one pass and then
// looks for each at its server. The order of the adds matters, because items[0] below is taken to
// be the STARTTLS mail.
TEST_F(OutboxChannels, EveryChannelFormIsQueuedAndDelivered) {
  const std::string token = orvtest::UniqueToken("obx");
  const std::string mailCa = PeerValue("exim", "ca"), webCa = orvtest::PeerDir("apache2") + "/ca.pem";
  const std::string secrets = "--auth-password-file " + m_dir.File("auth") + " --priv-password-file " + m_dir.File("priv");
  // The form body spans two lines. The check at the end looks for the request line in the access
  // log, so it shows that the POST arrived and not what the body held.
  orvtest::WriteFile(m_dir.File("form"), "a=1&\nb=" + token + "\n");
  // The letter before the token tells apart items that reach the same server: s and i for the two
  // mails, j and d for the two web requests.
  Add("mail --server 127.0.0.1:" + PeerValue("exim", "starttls_port") + " --tls --cacert " + mailCa +
      " --from q@orv.test --to s" + token + "@orv.test --user orvuser --password-file " + m_dir.File("pw") +
      " --subject starttls x");
  Add("mail --server 127.0.0.1 --port " + PeerValue("exim", "tls_port") + " --tls implicit --cacert " + mailCa +
      " --from q@orv.test --to i" + token + "@orv.test --subject implicit y");
  Add("web --cacert " + webCa + " --json-data '{\"t\":\"" + token + "\"}' 'https://127.0.0.1:18443/cgi-bin/echo.cgi?j" +
      token + "'");
  Add("web -d @" + m_dir.File("form") + " 'http://127.0.0.1:18080/cgi-bin/echo.cgi?d" + token + "'");
  // The first trap names no port and the next one names the peer's; both have to reach the same
  // snmptrapd.
  Add("trap --to 127.0.0.1 --specific 7 'v1 " + token + "'");
  Add("trap --version 2c --to 127.0.0.1:" + PeerValue("snmptrapd", "port") + " --suffix 141.0.9 'v2c " + token + "'");
  Add("trap3 --to 127.0.0.1 --user sha256-aes --auth sha256 --priv aes " + secrets + " --suffix 141.0.3 'v3 " + token + "'");
  Add("inform --to 127.0.0.1 --community ops --specific 5 'inform " + token + "'");
  Add("trap --inform --version 3 --to 127.0.0.1 --user sha512-aes256 --auth sha512 --priv aes256 " + secrets +
      " --retries 2 --timeout 2 --specific 4 'inform3 " + token + "'");

  std::string out;
  ASSERT_EQ(orvtest::RunCommand(Outbox("list --json"), &out), 0);
  // With exceptions switched off, output that is not JSON gives a discarded value instead of a
  // throw; the size check then fails and prints the output.
  const nlohmann::json items = nlohmann::json::parse(out, nullptr, false);
  ASSERT_EQ(items.size(), 9u) << out;
  // The command gave a bare --tls, and the stored request spells out the mode it stands for.
  EXPECT_EQ(items[0]["request"]["tls"], "starttls");
  EXPECT_EQ(items[0]["request"]["cacert"], mailCa);
  EXPECT_EQ(items[0]["title"], "starttls");
  EXPECT_EQ(out.find("orvsecret"), std::string::npos) << "no secret in the store's listing";
  EXPECT_EQ(out.find("authpassword1"), std::string::npos);

  ASSERT_EQ(orvtest::RunCommand(Outbox("run --once -v"), &out), 0) << out;
  // A zero exit status of the run does not prove delivery, as a run that leaves an item dead can
  // also end with 0. The count of done items does.
  ASSERT_EQ(orvtest::RunCommand(Outbox("list --state done --json"), &out), 0);
  EXPECT_EQ(nlohmann::json::parse(out, nullptr, false).size(), 9u) << out;
  // The login in exim's log shows that the worker got the password through the file's path, as the
  // listing holds no secret.
  EXPECT_NE(orvtest::ArrivalLogLine("s" + token).find("A=login:orvuser"), std::string::npos);
  EXPECT_EQ(orvtest::FindDelivered("i" + token).Get("header.Subject"), "implicit");
  EXPECT_TRUE(AccessLogged("POST /cgi-bin/echo.cgi?j" + token));
  EXPECT_TRUE(AccessLogged("POST /cgi-bin/echo.cgi?d" + token));
  // The space after each kind belongs to the match: "inform " cannot be found in the text of the
  // "inform3 " item.
  for (const char* kind : {"v1 ", "v2c ", "v3 ", "inform ", "inform3 "})
    EXPECT_TRUE(orvtest::SnmptrapdLogged(kind + token)) << kind;
}

// What a logged trap carries besides its marker and its uptime.
orvtest::LoggedTrap Comparable(orvtest::LoggedTrap trap, const std::string& marker) {
  std::vector<std::string> bindings;
  for (std::string binding : trap.bindings) {
    // This is sysUpTime.0, which differs between two sends of the same trap. The space at the end
    // of the prefix makes it match the whole OID, not a longer one that starts alike.
    if (binding.rfind(".1.3.6.1.2.1.1.3.0 ", 0) == 0) continue;
    // Puts a common word in place of the token, so 'v1 dir...' and 'v1 que...' both become 'v1
    // MARKER' and can be compared. The first occurrence in a binding is replaced.
    const size_t at = binding.find(marker);
    if (at != std::string::npos) binding.replace(at, marker.size(), "MARKER");
    bindings.push_back(binding);
  }
  trap.bindings = bindings;
  return trap;
}

// Typed bindings are fields of the trap request: a queued trap arrives as the direct
// command sends it, field for field and binding for binding.
TEST_F(OutboxChannels, TypedTrapsArriveAsTheDirectCommandSendsThem) {
  const std::string secrets = "--auth-password-file " + m_dir.File("auth") + " --priv-password-file " + m_dir.File("priv");
  // Each form needs the word MARKER, which is swapped for a token before use. Without it find
  // returns npos and replace throws. The \n in the last form is a real line break inside the
  // shell's quotes.
  const std::string kForms[] = {
      "trap --to 127.0.0.1 --var .1.3.6.1.4.1.99.1 i -5 --var .1.3.6.1.4.1.99.2 s 'a, b' --enterprise .1.3.6.1.4.1.99 "
      "--generic 6 --specific 2 'v1 MARKER'",
      "trap2 --to 127.0.0.1 --trap-oid .1.3.6.1.4.1.99.0.1 --var .1.3.6.1.4.1.99.3 x 0a1b 'v2c MARKER'",
      "trap --version 2c --to 127.0.0.1 --typed --severity error --source db1 --event-id 7 'typed MARKER'",
      "inform --v3 --to 127.0.0.1 --user sha256-aes --auth sha256 --priv aes " + secrets +
          " --typed --source db2 'inform3 MARKER\nits body'",
  };
  for (const std::string& form : kForms) {
    // Both traps end up in the same log, so each needs its own token to be found again.
    const std::string direct = orvtest::UniqueToken("dir"), queued = orvtest::UniqueToken("que");
    auto with = [&form](const std::string& marker) {
      std::string command = form;
      command.replace(command.find("MARKER"), 6, marker);
      return command;
    };
    std::string out;
    // The direct command gets the same engine id and registry as Outbox gives the worker, so the
    // v3 form is sent under the engine the peer knows.
    ASSERT_EQ(orvtest::RunCommand("ORVNOTIFY_SNMP_ENGINE_ID=" + PeerValue("snmptrapd", "engineid-cli") +
                                      " ORVNOTIFY_REGISTRY_DIR=" + PeerValue("snmptrapd", "registry") + " " +
                                      orvtest::CliPath() + " " + with(direct) + " </dev/null 2>&1",
                                  &out),
              0)
        << form << ": " << out;
    Add(with(queued));
    // Running inside the loop leaves one waiting item per pass, so a failure points at its form.
    ASSERT_EQ(orvtest::RunCommand(Outbox("run --once"), &out), 0) << form << ": " << out;
    orvtest::LoggedTrap sent, delivered;
    ASSERT_TRUE(orvtest::FindLoggedTrap(direct, &sent)) << form;
    ASSERT_TRUE(orvtest::FindLoggedTrap(queued, &delivered)) << form;
    sent = Comparable(sent, direct);
    delivered = Comparable(delivered, queued);
    EXPECT_EQ(delivered.fields, sent.fields) << form;
    EXPECT_EQ(delivered.bindings, sent.bindings) << form;
    // Two empty lists would also be equal. Asking for more than one binding, with the uptime
    // already dropped, makes sure there was something to compare.
    EXPECT_GT(sent.bindings.size(), 1u) << form;
  }
  std::string out;
  ASSERT_EQ(orvtest::RunCommand(Outbox("list --state done --json"), &out), 0);
  EXPECT_EQ(nlohmann::json::parse(out, nullptr, false).size(), 4u) << out;
}

// A header's value from a file or the environment, as a password: sent, and kept in the
// outbox only as the reference.
TEST_F(OutboxChannels, HeaderValuesFromAFileOrTheEnvironment) {
  orvtest::WriteFile(m_dir.File("key"), "from-the-file\n");
  const std::string echo = "http://127.0.0.1:18080/cgi-bin/echo.cgi";
  std::string out;
  // The CGI answers with the request headers as lower-case name=value lines, so the command's own
  // output shows what was sent.
  ASSERT_EQ(orvtest::RunCommand(orvtest::CliPath() + " web --header-file 'X-Orv: " + m_dir.File("key") + "' " + echo, &out), 0)
      << out;
  EXPECT_NE(out.find("x-orv=from-the-file\n"), std::string::npos) << out;
  ASSERT_EQ(orvtest::RunCommand("ORV_TEST_KEY=from-the-env " + orvtest::CliPath() +
                                    " web --header-env 'X-Orv: ORV_TEST_KEY' " + echo,
                                &out),
            0)
      << out;
  EXPECT_NE(out.find("x-orv=from-the-env\n"), std::string::npos) << out;
  Add("web --header-file 'X-Orv: " + m_dir.File("key") + "' -d x " + echo);
  ASSERT_EQ(orvtest::RunCommand(Outbox("list --json"), &out), 0);
  EXPECT_EQ(out.find("from-the-file"), std::string::npos) << out;
  EXPECT_NE(out.find("X-Orv: " + m_dir.File("key")), std::string::npos) << out;
  ASSERT_EQ(orvtest::RunCommand(Outbox("run --once"), &out), 0) << out;
  ASSERT_EQ(orvtest::RunCommand(Outbox("list --state done --json"), &out), 0);
  EXPECT_EQ(nlohmann::json::parse(out, nullptr, false).size(), 1u) << out;
}

TEST_F(OutboxChannels, TheOutboxRefusesWhatItCannotKeep) {
  std::string out;
  // A secret from standard input, or inline in a URL: the outbox keeps none.
  EXPECT_EQ(orvtest::RunCommand(Outbox("add mail --server h --from a@orv.test --to b@orv.test --user u "
                                       "--password-file - x"),
                                &out),
            2);
  EXPECT_NE(out.find("cannot be queued"), std::string::npos) << out;
  EXPECT_EQ(orvtest::RunCommand(Outbox("add -b x 'smtps://u:pw@h/?from=a@orv.test&to=b@orv.test'"), &out), 2);
  EXPECT_NE(out.find("password_file"), std::string::npos) << out;
  // A message of 10 MB is queued whole; beyond the outbox's limit its own code names it.
  orvtest::WriteFile(m_dir.File("big"), std::string(10u * 1024 * 1024, 'x'));
  // The message "-" is read from standard input, which Outbox redirects from the file. The failure
  // text is cut to 200 characters so that it cannot print megabytes.
  EXPECT_EQ(orvtest::RunCommand(Outbox("add mail --server h --from a@orv.test --to b@orv.test -", m_dir.File("big")),
                                &out),
            0)
      << out.substr(0, 200);
  // The two sizes enclose the limit: 10 MiB (10485760 bytes) is accepted and 33 MiB (34603008
  // bytes) is refused.
  orvtest::WriteFile(m_dir.File("huge"), std::string(33u * 1024 * 1024, 'x'));
  EXPECT_NE(orvtest::RunCommand(Outbox("add mail --server h --from a@orv.test --to b@orv.test -", m_dir.File("huge")),
                                &out),
            0);
  EXPECT_NE(out.find("-2000051"), std::string::npos) << out.substr(0, 300);
}

}  // namespace

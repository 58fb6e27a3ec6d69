// orvnotify mail against exim: delivery with a password from a file or the environment,
// the failure line and the exit statuses.
// peers: exim
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/MailCheck.hpp"
#include "support/TestEnv.hpp"

namespace {

// ORVNOTIFY_CLI names the binary to test; without it the shell looks up orvnotify on the PATH. The
// value goes unquoted into shell command lines, so a path in it must hold no spaces.
std::string Cli() { return std::getenv("ORVNOTIFY_CLI") ? std::getenv("ORVNOTIFY_CLI") : "orvnotify"; }

// withTo: the token's own recipient (a repeated --to adds recipients).
std::string Base(const std::string& token, bool withTo = true) {
  // The string stops after the subject, so callers can append options, the body and a redirection,
  // or put variable assignments in front. The single quotes around the sender keep the shell from
  // removing the double quotes or reading < and > as redirections.
  return Cli() + " mail --server 127.0.0.1 --port " + orvtest::PeerValue("exim", "port") +
         " --from '\"CLI\" <cli@orv.test>'" + (withTo ? " --to " + token + "@orv.test" : "") + " --subject 'CLI " +
         token + "'";
}

TEST(MailCli, DeliversWithAPasswordFileAndAnAttachment) {
  orvtest::TempDir dir;
  // The newline is there on purpose: the login below succeeds only if the command drops the line
  // end and sends the password alone.
  orvtest::WriteFile(dir.File("pw"), "orvsecret\n");
  orvtest::WriteFile(dir.File("a.txt"), "attached text\n");
  const std::string token = orvtest::UniqueToken("cli");
  std::string out;
  int rc = orvtest::RunCommand(Base(token) + " --user orvuser --password-file " + dir.File("pw") +
                                   " --auth cram-md5 --charset utf-8 --attach " + dir.File("a.txt") + " 'hello from the cli' 2>&1",
                               &out);
  EXPECT_EQ(rc, 0) << out;
  orvtest::DeliveredMail mail = orvtest::FindDelivered(token);
  EXPECT_EQ(mail.Get("header.Subject"), "CLI " + token);
  // The argument has no line end but the delivered text part has one, so a body always reads back
  // here with one newline more than was given.
  EXPECT_EQ(mail.Get("part.0.text"), "hello from the cli\n");
  // The recipient sees the bare file name, not the temporary directory it was read from.
  EXPECT_EQ(mail.Get("part.1.filename"), "a.txt");
  // Exit status 0 alone would not show that a login took place. Exim's A= field names the
  // authenticator and the user, so this proves that CRAM-MD5 was used.
  EXPECT_NE(orvtest::ArrivalLogLine(token).find("A=cram:orvuser"), std::string::npos);
}

TEST(MailCli, PasswordFromTheEnvironmentAndTheFailureLine) {
  const std::string token = orvtest::UniqueToken("clienv");
  std::string out;
  // The assignment stands after the pipe sign because it must reach orvnotify, not echo. The lone
  // - as the body makes the command read its text from standard input.
  EXPECT_EQ(orvtest::RunCommand("echo 'from stdin' | ORVNOTIFY_MAIL_PASSWORD=orvsecret " + Base(token) +
                                    " --user orvuser --auth plain - 2>&1",
                                &out),
            0)
      << out;
  // One newline comes from echo, the other is the one a body gains in delivery.
  EXPECT_EQ(orvtest::FindDelivered(token).Get("part.0.text"), "from stdin\n\n");

  EXPECT_EQ(orvtest::RunCommand("ORVNOTIFY_MAIL_PASSWORD=wrong " + Base(token + "w") + " --user orvuser --auth login x 2>&1", &out), 7);
  // rfind with position 0 can match only at the start, so this is a "starts with" test: nothing
  // may be printed before the failure line.
  EXPECT_EQ(out.rfind("orvnotify: mail: -4000032 ", 0), 0u) << out;
}

// A severity is the message's priority fields (RFC 2156 Priority and Importance, and
// X-Priority); a --header of the same name wins, and without a severity there are none.
TEST(MailCli, SeverityIsThePriorityHeaderFields) {
  // Neighbouring severities can differ in one field only: warning and error differ in Priority,
  // error and critical in X-Priority. That is why all three are compared. The --header row
  // replaces Importance and must leave the other two as critical sets them.
  struct {
    std::string options;
    std::string priority, importance, xPriority;
  } cases[] = {
      {"--severity info", "normal", "normal", "3 (Normal)"},
      {"--severity warning", "normal", "high", "2 (High)"},
      {"--severity error", "urgent", "high", "2 (High)"},
      {"--severity critical", "urgent", "high", "1 (Highest)"},
      {"--severity critical --header 'Importance: low'", "urgent", "low", "1 (Highest)"},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    const std::string token = orvtest::UniqueToken("clisev");
    std::string out;
    // A failed send ends the test here, as there would be no message whose fields could be
    // compared.
    ASSERT_EQ(orvtest::RunCommand(Base(token) + " " + c.options + " 'disk full' 2>&1", &out), 0) << c.options << out;
    const orvtest::DeliveredMail mail = orvtest::FindDelivered(token);
    EXPECT_EQ(mail.Get("header.Priority"), c.priority) << c.options;
    EXPECT_EQ(mail.Get("header.Importance"), c.importance) << c.options;
    EXPECT_EQ(mail.Get("header.X-Priority"), c.xPriority) << c.options;
    EXPECT_EQ(mail.Get("part.0.text"), "disk full\n") << c.options;
  }
}

// Builds the command line that runs command under pty_run.py. The prompt goes in double quotes
// because it may hold single quotes, as the password prompt does; the answer goes in single quotes
// and so must hold none. Without a prompt both options are left out. The -- separates the script's
// options from the command. ORV_SOURCE_DIR must be set, since a std::string cannot be built from a
// null pointer.
std::string OnTerminal(const std::string& command, const std::string& prompt = "", const std::string& answer = "") {
  return "python3 " + std::string(std::getenv("ORV_SOURCE_DIR")) + "/tests/support/pty_run.py " +
         (prompt.empty() ? "" : "--expect \"" + prompt + "\" --answer '" + answer + "' ") + "-- " + command;
}

// With a user but no password source, a terminal is asked without echo, as curl does.
TEST(MailCli, AsksForThePasswordOnATerminal) {
  const std::string token = orvtest::UniqueToken("clitty");
  std::string shown;
  int rc = orvtest::RunCommand(
      OnTerminal(Base(token) + " --user orvuser --auth plain 'typed password'", "Enter password for user 'orvuser': ",
                 "orvsecret"),
      &shown);
  EXPECT_EQ(rc, 0) << shown;
  // shown holds what the terminal displayed, so the typed password would turn up in it if echo
  // were still on.
  EXPECT_EQ(shown.find("orvsecret"), std::string::npos) << "echoed: " << shown;
  EXPECT_EQ(orvtest::FindDelivered(token).Get("part.0.text"), "typed password\n");
  EXPECT_NE(orvtest::ArrivalLogLine(token).find("A=plain:orvuser"), std::string::npos);
}

// Attachments over 1 MiB draw a bar on a terminal, and nothing on a pipe.
TEST(MailCli, ShowsTheProgressOfALargeAttachmentOnATerminal) {
  orvtest::TempDir dir;
  // 2 MiB is over the size from which a bar is drawn.
  orvtest::WriteFile(dir.File("big.bin"), std::string(2 * 1024 * 1024, 'x'));
  const std::string token = orvtest::UniqueToken("clibar");
  std::string shown;
  EXPECT_EQ(orvtest::RunCommand(OnTerminal(Base(token) + " --attach " + dir.File("big.bin") + " text"), &shown), 0)
      << shown;
  // The carriage return moves the cursor back to the start of the line, so each drawing of the bar
  // covers the one before.
  EXPECT_NE(shown.find("\rorvnotify: mail: [#"), std::string::npos) << shown.substr(0, 400);
  // The total is the encoded size, not the file's: Base64 makes 4 bytes of every 3, so 2 MiB
  // become about 2.67 MiB, and line ends bring it to about 2.74, shown as 2.7. The line end after
  // the full bar leaves the cursor on a fresh line.
  EXPECT_NE(shown.find("[##############################]   2.7 of 2.7 MiB\r\n"), std::string::npos)
      << shown.substr(shown.size() > 400 ? shown.size() - 400 : 0);
  std::string piped;
  EXPECT_EQ(orvtest::RunCommand(Base(token + "p") + " --attach " + dir.File("big.bin") + " text 2>&1", &piped), 0);
  EXPECT_EQ(piped, "");
}

// What the front end says when a send goes partly or wholly wrong: one row each.
TEST(MailCli, PartialDeliveryServerReplyAndMissingAttachment) {
  orvtest::TempDir dir;
  const std::string token = orvtest::UniqueToken("clirow");
  // The file is never created; only its path is needed, for the option and for the expected
  // message.
  const std::string missing = dir.File("gone.txt");
  // The output is compared whole, so a changed word, an extra line or a different order fails the
  // row. One accepted and one refused recipient give status 3, no accepted recipient gives 7, and
  // an unreadable attachment gives 1.
  struct Row {
    std::string arguments;
    int status;
    std::string output;
  } rows[] = {
      {" --to 'b" + token + "@orv.test, refused" + token + "@orv.test' x", 3,
       "orvnotify: mail: -4000022 a recipient is missing or too long, or was refused\n"
       "orvnotify: mail: refused recipients: <refused" + token + "@orv.test>\n"
       "orvnotify: mail: server said: 550 no such user\n"},
      {" --to refused" + token + "@orv.test x", 7,
       "orvnotify: mail: -4000032 the SMTP server refused the login, the sender or a recipient\n"
       "orvnotify: mail: refused recipients: <refused" + token + "@orv.test>\n"
       "orvnotify: mail: server said: 550 no such user\n"},
      {" --to " + token + "@orv.test --attach " + missing + " x", 1,
       "orvnotify: mail: -4000041 an attachment file cannot be opened or read: " + missing + "\n"},
  };
  for (const Row& row : rows) {
    std::string out;
    // Base leaves out its own recipient here. With it, the row where everyone is refused would
    // have an accepted recipient and become a partial delivery.
    EXPECT_EQ(orvtest::RunCommand(Base(token, false) + row.arguments + " 2>&1", &out), row.status) << row.arguments;
    EXPECT_EQ(out, row.output) << row.arguments;
  }
  // The accepted recipient of the partial delivery got the message.
  EXPECT_EQ(orvtest::FindDelivered("b" + token + "@orv.test").count, 1);
}

TEST(MailCli, StartTlsAndImplicitTlsWithTheTestCa) {
  const std::string ca = orvtest::PeerValue("exim", "ca");
  struct Case {
    const char* portName;
    const char* tls;
    const char* cacertValue;  // exim peer value naming the CA file
    // Status 8 covers both a certificate that the given CA does not vouch for and a server without
    // STARTTLS. In the last row the command must give up instead of going on in the clear.
    int status;
  } cases[] = {
      {"starttls_port", "starttls", "ca", 0},
      {"tls_port", "implicit", "ca", 0},
      {"starttls_port", "starttls", "otherca", 8},
      {"port", "starttls", "ca", 8},  // the plain port offers no STARTTLS
  };
  for (const Case& c : cases) {
    const std::string token = orvtest::UniqueToken("clitls");
    std::string out;
    int rc = orvtest::RunCommand("ORVNOTIFY_MAIL_PASSWORD=orvsecret " + Cli() + " mail --server 127.0.0.1 --port " +
                                     orvtest::PeerValue("exim", c.portName) + " --tls " + c.tls + " --cacert " +
                                     orvtest::PeerValue("exim", c.cacertValue) + " --from cli@orv.test --to " + token +
                                     "@orv.test --subject " + token + " --user orvuser --auth plain text 2>&1",
                                 &out);
    EXPECT_EQ(rc, c.status) << c.portName << " " << c.tls << ": " << out;
    if (c.status == 0) {
      // Exim writes X= with the TLS version and cipher on the arrival line, which shows that the
      // message itself came over TLS.
      EXPECT_NE(orvtest::ArrivalLogLine(token).find(" X=TLS"), std::string::npos) << c.portName;
    } else {
      EXPECT_EQ(orvtest::FindDelivered(token, 0).count, 0);
    }
  }
}

TEST(MailCli, Port465AloneMeansImplicitTls) {
  // A server in the clear on 465: the command starts TLS at once and fails on the greeting.
  std::string out;
  // The server prints "ready" into the pipe once it listens, and read holds the command back until
  // then, so the connection cannot come too early. The sleep keeps the socket open while the
  // client tries to read the plain greeting as TLS. The status is that of the pipeline's last
  // part, the mail command. Binding port 465 usually needs extra rights.
  int rc = orvtest::RunCommand("python3 -c \"import socket,time\ns=socket.socket(); s.setsockopt(socket.SOL_SOCKET, "
                               "socket.SO_REUSEADDR, 1); s.bind(('127.0.0.1', 465)); s.listen(1); print('ready', "
                               "flush=True); c,_=s.accept(); c.sendall(b'220 plain ESMTP\\r\\n'); time.sleep(2)\" "
                               "| (read ready; " + Cli() + " mail --server 127.0.0.1 --port 465 --timeout 5 --from a@orv.test --to b@orv.test x) 2>&1",
                               &out);
  EXPECT_EQ(rc, 8) << out;
  EXPECT_NE(out.find("-4000051"), std::string::npos) << out;
  // Status 2 is the usage error. Both commands name a made-up host, so a bad --tls value or an
  // unreadable CA file has to be noticed before the connection matters.
  EXPECT_EQ(orvtest::RunCommand(Cli() + " mail --server h --from a@b --to c@d --tls sometimes x 2>&1", &out), 2);
  EXPECT_EQ(orvtest::RunCommand(Cli() + " mail --server h --from a@b --to c@d --cacert /no/such/file x 2>&1", &out), 2);
}

TEST(MailCli, UsageErrors) {
  std::string out;
  EXPECT_EQ(orvtest::RunCommand(Cli() + " mail --help", &out), 0);
  EXPECT_NE(out.find("--password-file"), std::string::npos);
  // No --server is given, and nothing else supplies one.
  EXPECT_EQ(orvtest::RunCommand(Cli() + " mail --from a@b --to c@d x 2>&1", &out), 2);
  EXPECT_EQ(orvtest::RunCommand(Cli() + " mail --server h --from a@b --to c@d --auth magic x 2>&1", &out), 2);
  // A login method without --user has nobody to log in as.
  EXPECT_EQ(orvtest::RunCommand(Cli() + " mail --server h --from a@b --to c@d --auth login x 2>&1", &out), 2);
  // The quotes keep the shell from making a pipe of the bar. The name is refused as a usage error,
  // status 2, whereas a well-formed name of a missing file gets status 1.
  EXPECT_EQ(orvtest::RunCommand(Cli() + " mail --server h --from a@b --to c@d --attach 'a|b' x 2>&1", &out), 2);
}

}  // namespace

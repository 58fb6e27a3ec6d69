// The option grammar every command shares: help on standard output with status 0, usage
// errors on standard error with status 2, values in every GNU form, "-" as standard
// input and "--" as the end of the options.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/TestEnv.hpp"
#include "tools/peers/FakeModem.hpp"

namespace {

// The fallback is a bare name, so without ORVNOTIFY_CLI the shell finds the program through PATH.
// The result goes unquoted into a shell line, so the path must hold no spaces.
std::string Cli() {
  const char* cli = std::getenv("ORVNOTIFY_CLI");
  return cli ? cli : "orvnotify";
}

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// The shell parses the arguments as written, so callers quote what must stay one word. In 'A:
// b\nC: d' the line break is real and reaches the program inside a single argument. Each stream
// goes to its own file, which lets the tests tell help from errors.
Outcome RunCli(const std::string& arguments, const std::string& input = "") {
  orvtest::TempDir dir;
  // The bound keeps a hung command from stalling the suite: timeout then exits with 124, a status
  // that no test here expects.
  std::string command =
      "timeout 60 " + Cli() + " " + arguments + " >" + dir.File("out") + " 2>" + dir.File("err");
  // With no input the command reads /dev/null and meets the end at once, instead of waiting on the
  // test's own standard input. The quoted 'EOF' keeps the shell from expanding $ or backquotes in
  // the input. The here-document adds a final newline, and a line holding only EOF would end the
  // input early.
  command += input.empty() ? " </dev/null" : " <<'EOF'\n" + input + "\nEOF\n";
  Outcome o;
  o.status = orvtest::RunCommand(command);
  o.out = orvtest::ReadFile(dir.File("out"));
  o.err = orvtest::ReadFile(dir.File("err"));
  return o;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(CliGrammar, HelpGoesToStandardOutputWithStatusZero) {
  for (const char* command : {"mail", "web", "trap", "trap2", "trap3", "inform", "event", "page", "popup", "print", "demo"}) {
    for (const char* help : {" --help", " -h"}) {
      Outcome o = RunCli(std::string(command) + help);
      EXPECT_EQ(o.status, 0) << command << help;
      // Searching backwards from position 0 can match only at the start, so a result of 0 means
      // the output begins with this text.
      EXPECT_EQ(o.out.rfind(std::string("Usage: orvnotify ") + command, 0), 0u) << o.out;
      EXPECT_NE(o.out.find("--verbose"), std::string::npos) << command;
      EXPECT_NE(o.out.find("Exit status: 0 delivered"), std::string::npos) << command;
      EXPECT_EQ(o.err, "") << command;
    }
  }
  // Only the network channels wait for a peer.
  EXPECT_NE(RunCli("mail --help").out.find("--timeout S"), std::string::npos);
  // The page command has no such option at all; the next test shows it refused as unknown.
  EXPECT_EQ(RunCli("page --help").out.find("--timeout"), std::string::npos);
}

TEST(CliGrammar, UsageErrorsNameTheirCause) {
  struct Case {
    const char* arguments;
    const char* firstErrorLine;
  } cases[] = {
      {"mail --server h --from a@b --to c@d --subject", "orvnotify: mail: option '--subject' needs a value"},
      {"page -p", "orvnotify: page: option '--port' needs a value"},
      {"trap --bogus x", "orvnotify: trap: unknown option '--bogus'"},
      {"trap -Z x", "orvnotify: trap: unknown option '-Z'"},
      {"event --create-source=yes", "orvnotify: event: option '--create-source' takes no value"},
      {"page --level=4 5551234", "orvnotify: page: --level takes 0..3"},
      {"web --host h --timeout 0 x", "orvnotify: web: --timeout takes 1..86400"},
      {"page --timeout 5 5551234", "orvnotify: page: unknown option '--timeout'"},
      {"trap --to 127.0.0.1:0 x",
       "orvnotify: trap: --to takes HOST[:PORT] or [IPV6]:PORT with a port 1..65535"},
      {"trap --to [::1 x", "orvnotify: trap: --to takes HOST[:PORT] or [IPV6]:PORT"},
      {"web --host h --header 'A: b\nC: d' x", "orvnotify: web: --header takes one line"},
      {"trap --to 127.0.0.1 - -", "orvnotify: trap: standard input can be read only once"},
      {"mail --server h --from a@b --to c@d --user u x", "orvnotify: mail: a password for 'u' is needed"},
      {"nosuch", "orvnotify: unknown channel 'nosuch'"},
      // --var takes three words.
      {"trap2 --to 127.0.0.1 --var 1.3.6 i", "orvnotify: trap2: option '--var' needs OID TYPE VALUE"},
      {"trap --to 127.0.0.1 --typed --severity loud x", "orvnotify: trap: --severity takes emergency, alert, "},
      {"trap --to 127.0.0.1 --source db1 x", "orvnotify: trap: --source and --event-id need --typed"},
      {"trap2 --to 127.0.0.1 --typed --trap-oid 1.3.6.1 x", "orvnotify: trap2: --typed sends the MIB's notification"},
      {"event -p local9.err x", "orvnotify: event: unknown facility name 'local9'"},
  };
  for (const Case& c : cases) {
    Outcome o = RunCli(c.arguments);
    EXPECT_EQ(o.status, 2) << c.arguments << ": " << o.err;
    EXPECT_EQ(FirstLine(o.err).rfind(c.firstErrorLine, 0), 0u) << c.arguments << ": " << o.err;
    EXPECT_EQ(o.out, "") << c.arguments;
  }
}

TEST(CliGrammar, ValuesInEveryFormAndTheEndOfOptions) {
  orvtest::ScopedComDevices devices;  // no serial device: each page gets as far as opening COM<n>
  for (const char* arguments : {"page --port 3 5551234", "page --port=3 5551234", "page -p 3 5551234",
                                "page -p3 5551234", "page 5551234 --port 3", "page -qp3 5551234"}) {
    Outcome o = RunCli(arguments);
    EXPECT_EQ(o.status, 1) << arguments << ": " << o.err;
    if (std::string(arguments).find("-q") == std::string::npos)
      EXPECT_EQ(o.err, "orvnotify: page: -3000026 the COM port could not be opened\n") << arguments;
    else
      EXPECT_EQ(o.err, "") << arguments;  // -q: the exit status tells
  }
  // An optional value is the next word only when it is one of its choices, the last
  // one included; nothing listens on port 1, so each gets as far as connecting.
  for (const char* tls : {"--tls none", "--tls=none", "--tls implicit", "--tls starttls", "--tls"}) {
    Outcome mail = RunCli("mail --server 127.0.0.1:1 --from a@x.test --to b@x.test --subject s " + std::string(tls) + " hello");
    EXPECT_EQ(mail.status, 5) << tls << ": " << mail.err;
    EXPECT_EQ(FirstLine(mail.err), "orvnotify: mail: -4000008 the connection could not be made") << tls;
  }
  // After "--" a word that starts with '-' is an operand.
  Outcome o = RunCli("trap2 --to 127.0.0.1 --port 9 --specific 1 -- -text-");
  EXPECT_EQ(o.status, 0) << o.err;
}

TEST(CliGrammar, JsonIsOneObjectOnStandardOutput) {
  orvtest::ScopedComDevices devices;
  // A page that fails still has to give its result as JSON, so this run covers the error fields as
  // well.
  Outcome o = RunCli("page --json --port 3 5551234");
  EXPECT_EQ(o.status, 1);
  orvtest::TempDir dir;
  // The output reaches Python through a file, so its quotes never pass through the shell.
  orvtest::WriteFile(dir.File("json"), o.out);
  std::string parsed;
  ASSERT_EQ(
      orvtest::RunCommand(
          "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
          "print(d[\"channel\"], d[\"code\"], d[\"exit\"], d[\"text\"], type(d[\"elapsed_ms\"]).__name__)' " +
              dir.File("json"),
          &parsed),
      0)
      << o.out;
  // A real parser leaves key order and spacing free, and json.load fails on anything after the
  // first object. The elapsed time differs from run to run, so only its type is compared.
  EXPECT_EQ(parsed, "page -3000026 1 the COM port could not be opened int\n");
}

}  // namespace

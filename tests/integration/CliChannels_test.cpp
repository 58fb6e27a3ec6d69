// The front end against the real servers: per channel one table of command lines with
// the exit status and the first line on standard error they must give (addresses as
// host:port and [v6]:port, URLs, proxies from the environment, "-" forms, usage errors),
// and one --json case per channel read back with python's json module.
// peers: exim apache2 squid microsocks snmptrapd samba cups rsyslog
// locks: samba-messages cups-jobs
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tools/peers/ScriptedServer.hpp"
#include "support/TestEnv.hpp"

namespace {

std::string Cli() {
  const char* cli = std::getenv("ORVNOTIFY_CLI");
  return cli ? cli : "orvnotify";
}

struct Case {
  std::string line;   // environment assignments, then the arguments after "orvnotify"
  std::string input;  // standard input ("" for /dev/null)
  int status;
  std::string firstError;  // the first line on standard error starts with it ("" for none)
};

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome RunLine(const std::string& line, const std::string& input) {
  orvtest::TempDir dir;
  std::string command;
  size_t words = 0;
  // Leading NAME=value words go in front of timeout so that they reach the front end.
  while (true) {
    size_t space = line.find(' ', words);
    size_t equals = line.find('=', words);
    if (space == std::string::npos || equals == std::string::npos || equals > space || line[words] == '-')
      break;
    command += line.substr(words, space - words + 1);
    words = space + 1;
  }
  command +=
      "timeout 60 " + Cli() + " " + line.substr(words) + " >" + dir.File("out") + " 2>" + dir.File("err");
  if (input.empty()) {
    command += " </dev/null";
  } else {
    orvtest::WriteFile(dir.File("in"), input);
    command += " <" + dir.File("in");
  }
  Outcome o;
  o.status = orvtest::RunCommand(command);
  o.out = orvtest::ReadFile(dir.File("out"));
  o.err = orvtest::ReadFile(dir.File("err"));
  return o;
}

void RunTable(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Outcome o = RunLine(c.line, c.input);
    EXPECT_EQ(o.status, c.status) << c.line << "\n" << o.err;
    std::string first = o.err.substr(0, o.err.find('\n'));
    if (c.firstError.empty())
      EXPECT_EQ(o.err, "") << c.line;
    else
      EXPECT_EQ(first.rfind(c.firstError, 0), 0u) << c.line << "\n" << o.err;
  }
}

// The --json object of one run, as python reads it: "key=value" lines in key order.
std::string JsonFields(const std::string& line, const std::string& input = "") {
  Outcome o = RunLine(line, input);
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("json"), o.out);
  std::string fields;
  int rc = orvtest::RunCommand(
      "python3 -c 'import json,sys\n"
      "d=json.load(open(sys.argv[1]))\n"
      "assert isinstance(d[\"elapsed_ms\"], int) and d[\"elapsed_ms\"] >= 0\n"
      "del d[\"elapsed_ms\"]\n"
      "d.pop(\"body\", None)\n"
      "for k in sorted(d): print(\"%s=%s\" % (k, d[k]))' " +
          dir.File("json"),
      &fields);
  EXPECT_EQ(rc, 0) << line << "\n" << o.out;
  return fields;
}

std::string Mail() {
  static const std::string port = orvtest::PeerValue("exim", "port");
  return "mail --from cli@orv.test --subject table --server 127.0.0.1:" + port;
}

TEST(CliChannels, Mail) {
  const std::string port = orvtest::PeerValue("exim", "port");
  orvtest::ScriptedServer silent;
  silent.Pause(5000).Close();
  silent.Start();
  RunTable({
      {Mail() + " --to t1@orv.test text", "", 0, ""},
      {"mail --from cli@orv.test --server [::1]:" + port + " --to t2@orv.test text", "", 0, ""},
      {"mail -f cli@orv.test -s 127.0.0.1 -p " + port + " -t t3@orv.test -", "from stdin\n", 0, ""},
      {Mail() + " --to t4@orv.test --user orvuser --password-file - --auth plain text", "orvsecret\n", 0, ""},
      {"ORVNOTIFY_MAIL_PASSWORD=orvsecret " + Mail() + " --to t5@orv.test --user orvuser text", "", 0, ""},
      {Mail() + " --to t6@orv.test --user orvuser --password-file - text", "wrong\n", 7,
       "orvnotify: mail: -4000032 "},
      {Mail() + " --to t7@orv.test --user orvuser text", "", 2,
       "orvnotify: mail: a password for 'orvuser' is needed"},
      {"mail --from a@orv.test --to b@orv.test --server no-such-host.invalid x", "", 4,
       "orvnotify: mail: -4000006 "},
      {"mail --from a@orv.test --to b@orv.test --server 127.0.0.1:1 x", "", 5, "orvnotify: mail: -4000008 "},
      {"mail --from a@orv.test --to b@orv.test --timeout 1 --server 127.0.0.1:" +
           std::to_string(silent.Port()) + " x",
       "", 6, "orvnotify: mail: -4000031 "},
      {"mail --from a@orv.test --to b@orv.test --server", "", 2,
       "orvnotify: mail: option '--server' needs a value"},
      {"mail --from a@orv.test --to b@orv.test --server 127.0.0.1:smtp x", "", 2,
       "orvnotify: mail: --server takes HOST[:PORT] or [IPV6]:PORT"},
      {"mail --from a@orv.test --to b@orv.test --server [::1 x", "", 2,
       "orvnotify: mail: --server takes HOST[:PORT]"},
      {Mail() + " --to b@orv.test --attach", "", 2, "orvnotify: mail: option '--attach' needs a value"},
      {Mail() + " --to b@orv.test --colour x", "", 2, "orvnotify: mail: unknown option '--colour'"},
      {Mail() + " --to b@orv.test x y", "", 2, "orvnotify: mail: one MESSAGE at most"},
  });
  silent.Join();
  EXPECT_EQ(JsonFields(Mail() + " --json --to j1@orv.test text"),
            "channel=mail\ncode=0\nexit=0\nrefused=\ntext=success\n");
}

TEST(CliChannels, Web) {
  const std::string echo = "http://127.0.0.1:18080/cgi-bin/echo.cgi";
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("pw"), "orvpass\n");
  RunTable({
      {"web " + echo, "", 0, ""},
      {"web --host 127.0.0.1:18080 cgi-bin/echo.cgi", "", 0, ""},
      {"web --host 127.0.0.1 --port 18080 /cgi-bin/echo.cgi", "", 0, ""},
      {"web --data a=1 " + echo, "", 0, ""},
      {"web --post-file - " + echo, "a=1&b=2", 0, ""},
      {"web --json-data '{\"a\":1}' " + echo, "", 0, ""},
      {"web --user orvuser --password-file - http://127.0.0.1:18080/digest/", "orvpass\n", 0, ""},
      {"web --password-file " + dir.File("pw") + " http://orvuser@127.0.0.1:18080/digest/", "", 0, ""},
      {"web --user orvuser http://127.0.0.1:18080/digest/", "", 2,
       "orvnotify: web: a password for 'orvuser' is needed"},
      {"web http://127.0.0.1:18080/no/such", "", 7, "orvnotify: web: -8200404 "},
      {"web http://127.0.0.1:18080/digest/", "", 7, "orvnotify: web: -8000032 "},
      {"web http://127.0.0.1:1/", "", 5, "orvnotify: web: -8000008 "},
      {"web http://no-such-host.invalid/", "", 4, "orvnotify: web: -8000006 "},
      // Proxies: a URL, the environment, and no_proxy past a proxy that is not there.
      {"web --proxy socks5://127.0.0.1:11082 " + echo, "", 0, ""},
      {"web -x http://127.0.0.1:18128 " + echo, "", 0, ""},
      {"all_proxy=socks5://127.0.0.1:11082 web " + echo, "", 0, ""},
      {"http_proxy=127.0.0.1:18128 web " + echo, "", 0, ""},
      {"http_proxy=http://127.0.0.1:1 no_proxy=example.org,127.0.0.1 web " + echo, "", 0, ""},
      {"http_proxy=http://127.0.0.1:1 web " + echo, "", 5, "orvnotify: web: -8000027 "},
      {"web --proxy socks5 --proxy-host 127.0.0.1 --proxy-port 11082 " + echo, "", 0, ""},
      {"web --proxy ftp://127.0.0.1:21 " + echo, "", 2,
       "orvnotify: web: --proxy takes socks4://, socks5:// or http://"},
      {"web --proxy socks5://u:secret@127.0.0.1:11083 " + echo, "", 2,
       "orvnotify: web: a password does not belong on the command line"},
      {"web --proxy socks5 " + echo, "", 2,
       "orvnotify: web: --proxy socks5 needs --proxy-host and --proxy-port"},
      {"web http://u:secret@127.0.0.1:18080/", "", 2,
       "orvnotify: web: a password does not belong on the command line"},
      {"web ftp://127.0.0.1/", "", 2, "orvnotify: web: the URL's scheme 'ftp' is not supported"},
      {"web --host 127.0.0.1 " + echo, "", 2, "orvnotify: web: give a URL or --host with a PATH, not both"},
      {"web --header 'X-A: 1\r\nX-B: 2' " + echo, "", 2, "orvnotify: web: --header takes one line"},
      {"web --header", "", 2, "orvnotify: web: option '--header' needs a value"},
      {"web --data a=1 --json-data '{}' " + echo, "", 2,
       "orvnotify: web: give one of --data, --data-binary, --post-file and --json-data"},
      {"web", "", 2, "orvnotify: web: exactly one URL or PATH is expected"},
  });
  EXPECT_EQ(JsonFields("web --json http://127.0.0.1:18080/no/such"),
            "channel=web\ncode=-8200404\nexit=7\nhttp_status=404\ntext=the web server answered with an HTTP "
            "failure status\n");
}

TEST(CliChannels, WebBodiesCarryTheirTypeAndTheUserAgent) {
  const std::string echo = "http://127.0.0.1:18080/cgi-bin/echo.cgi";
  Outcome form = RunLine("web --data 'a=1&b=2' " + echo, "");
  EXPECT_NE(form.out.find("method=POST\n"), std::string::npos) << form.out;
  EXPECT_NE(form.out.find("type=application/x-www-form-urlencoded\n"), std::string::npos) << form.out;
  EXPECT_NE(form.out.find("body=a=1&b=2\n"), std::string::npos) << form.out;
  EXPECT_NE(form.out.find("agent=orvnotify/"), std::string::npos) << form.out;
  Outcome json = RunLine("web --json-data '{\"a\":1}' --user-agent probe/2 " + echo, "");
  EXPECT_NE(json.out.find("type=application/json\n"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("agent=probe/2\n"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("body={\"a\":1}\n"), std::string::npos) << json.out;
  Outcome own = RunLine("web --data x=1 -H 'Content-Type: text/plain' -H 'User-Agent: own/1' " + echo, "");
  EXPECT_NE(own.out.find("type=text/plain\n"), std::string::npos) << own.out;
  EXPECT_NE(own.out.find("agent=own/1\n"), std::string::npos) << own.out;
  Outcome get = RunLine("web " + echo + "?q=1", "");
  EXPECT_NE(get.out.find("method=GET\nuri=/cgi-bin/echo.cgi?q=1\n"), std::string::npos) << get.out;
  EXPECT_NE(get.out.find("type=\n"), std::string::npos) << get.out;
}

// -v: what was sent after "> ", what came back after "< ", secrets masked.
TEST(CliChannels, VerboseShowsTheDialogueWithSecretsMasked) {
  Outcome mail = RunLine(Mail() + " -v --to v1@orv.test --user orvuser --password-file - --auth plain text",
                         "orvsecret\n");
  EXPECT_EQ(mail.status, 0) << mail.err;
  for (const char* line : {" ms] < 220 ", " ms] > EHLO ", " ms] < 250", " ms] > MAIL FROM: <cli@orv.test>",
                           " ms] > RCPT TO: <v1@orv.test>", " ms] > QUIT", " ms] < 221 "})
    EXPECT_NE(mail.err.find(line), std::string::npos) << line << " in\n" << mail.err;
  EXPECT_NE(mail.err.find("****"), std::string::npos) << mail.err;
  EXPECT_EQ(mail.err.find("orvsecret"), std::string::npos) << mail.err;
  EXPECT_EQ(mail.err.find("AG9ydnVzZXIAb3J2c2VjcmV0"), std::string::npos)
      << mail.err;                                    // Base64 of the PLAIN login
  EXPECT_EQ(mail.err.rfind("[", 0), 0u) << mail.err;  // every line starts with its time

  Outcome web =
      RunLine("web -v --user orvuser --password-file - http://127.0.0.1:18080/digest/", "orvpass\n");
  EXPECT_EQ(web.status, 0) << web.err;
  for (const char* line : {" ms] > GET /digest/ HTTP/1.1", " ms] > Host: 127.0.0.1:18080",
                           " ms] < HTTP/1.1 401", " ms] < HTTP/1.1 200"})
    EXPECT_NE(web.err.find(line), std::string::npos) << line << " in\n" << web.err;
  EXPECT_EQ(web.err.find("orvpass"), std::string::npos) << web.err;
}

TEST(CliChannels, Traps) {
  RunTable({
      {"trap --to 127.0.0.1 text", "", 0, ""},
      {"trap --to 127.0.0.1:162 text", "", 0, ""},
      {"trap --to [::1]:162 text", "", 0, ""},
      {"trap --to ::1 --port 162 -", "from stdin\n", 0, ""},
      {"ORVNOTIFY_SNMP_TRAP_PORT=162 trap --to 127.0.0.1 text", "", 0, ""},
      {"ORVNOTIFY_SNMP_TRAP_PORT=16x trap --to 127.0.0.1 text", "", 2,
       "orvnotify: trap: ORVNOTIFY_SNMP_TRAP_PORT is not a port 1..65535: '16x'"},
      {"ORVNOTIFY_SNMP_TRAP_PORT=16x trap --to 127.0.0.1 --port 162 text", "", 0, ""},
      {"trap --to 127.0.0.1 --port 0 text", "", 2, "orvnotify: trap: --port takes 1..65535"},
      {"trap --to 127.0.0.1:99999 text", "", 2, "orvnotify: trap: --to takes HOST[:PORT] or [IPV6]:PORT"},
      {"trap --to", "", 2, "orvnotify: trap: option '--to' needs a value"},
      {"trap --to 127.0.0.1 --specific", "", 2, "orvnotify: trap: option '--specific' needs a value"},
      {"trap2 --to 127.0.0.1 --specific 7 text", "", 0, ""},
      {"trap2 --to [::1]:162 --suffix 141.0.7 -", "from stdin\n", 0, ""},
      {"trap2 --to no-such-host.invalid --specific 7 text", "", 4, "orvnotify: trap2: -4 "},
      {"trap2 --to 127.0.0.1 --specific 7 --suffix 1 text", "", 2,
       "orvnotify: trap2: give one of --specific N and --suffix S"},
      {"trap2 --to 127.0.0.1 --enterprise", "", 2, "orvnotify: trap2: option '--enterprise' needs a value"},
  });
  EXPECT_EQ(JsonFields("trap --json --to 127.0.0.1 text"), "channel=trap\ncode=0\nexit=0\ntext=success\n");
  EXPECT_EQ(JsonFields("trap2 --json --to 127.0.0.1 --specific 7 text"),
            "channel=trap2\ncode=0\nexit=0\ntext=success\n");
}

TEST(CliChannels, Popup) {
  const std::string address = orvtest::PeerValue("samba", "address");
  RunTable({
      {"popup --to " + address + " --from cli text", "", 0, ""},
      {"popup -t " + address + " -", "from stdin", 0, ""},
      {"popup --to localhost x", "", 2, "orvnotify: popup: -9000100 "},  // refused before any traffic
      {"popup --to", "", 2, "orvnotify: popup: option '--to' needs a value"},
      {"popup --to " + address, "", 2, "orvnotify: popup: TEXT or - is missing"},
  });
  EXPECT_EQ(JsonFields("popup --json --to " + address + " text"),
            "bytes=4\nchannel=popup\ncode=0\nexit=0\ntext=success\n");
}

TEST(CliChannels, Print) {
  ::setenv("CUPS_SERVER", orvtest::PeerValue("cups", "socket").c_str(), 1);
  ::unsetenv("ORVNOTIFY_PRINT_DIRECTORY");
  RunTable({
      {"print --list", "", 0, ""},
      {"print --printer raw --column Host:1 --column State:2 --row 'db1|up'", "", 0, ""},
      {"print -p raw -c Host:1 -r -", "db1\ndb2\n", 0, ""},
      {"print --printer refusing --column A:1 --row x", "", 1, "orvnotify: print: -1000028 "},
      {"print --printer raw --column", "", 2, "orvnotify: print: option '--column' needs a value"},
      {"print --printer raw --column A:1 --row 'a|b'", "", 2,
       "orvnotify: print: a row needs one value per column"},
  });
  EXPECT_EQ(JsonFields("print --json --printer refusing --column A:1 --row x"),
            "channel=print\ncode=-1000028\nexit=1\ntext=the spooler refused the document or a page\n");
}

TEST(CliChannels, Event) {
  orvtest::TempDir registry;
  ::setenv("ORVNOTIFY_REGISTRY_DIR", registry.File("registry").c_str(), 1);
  RunTable({
      {"event --source ORVCliTable --create-source", "", 0, ""},
      {"event --source ORVCliTable --type warning --category 5 text", "", 0, ""},
      {"event --source ORVCliTable -", "from stdin\n", 0, ""},
      {"event --source ORVCliTable --remove-source", "", 0, ""},
      {"event --type bogus text", "", 2, "orvnotify: event: --type takes error, warning, information, success, audit-success or audit-failure"},
      {"event --source", "", 2, "orvnotify: event: option '--source' needs a value"},
      {"event --create-source --remove-source", "", 2,
       "orvnotify: event: --create-source and --remove-source exclude"},
  });
  EXPECT_EQ(JsonFields("event --json --source ORVCliJson --create-source"),
            "channel=event\ncode=0\nexit=0\ntext=success\n");
  RunTable({{"event --source ORVCliJson --remove-source", "", 0, ""}});
}

}  // namespace

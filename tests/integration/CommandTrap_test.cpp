// orvnotify trap and trap2 against snmptrapd: options, texts from arguments and standard input,
// and the exit statuses with the failure line.
// peers: snmptrapd
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/SnmptrapdLog.hpp"
#include "support/TestEnv.hpp"

namespace {

// Runs the command-line tool through a shell, against a local snmptrapd for the delivery cases,
// and checks both its exit status and what arrived. Delivery tests put the process id into the
// text as a marker, wait on the log check for it, and then cut that one record out of the log to
// compare its fields. The log check must come before the cutting, which relies on the marker being
// present. Refusal cases look only at the exit status and the captured output.
std::string Cli() { return orvtest::CliPath(); }
bool Logged(const std::string& needle) { return orvtest::SnmptrapdLogged(needle); }

TEST(CommandTrap, DeliversArgumentsAndStandardInput) {
  std::string marker = "cli-" + std::to_string(::getpid());
  std::string out;
  // The shell's printf turns the escaped \n into a line break, so the - argument reads two lines,
  // the second without a line end.
  int status =
      orvtest::RunCommand("printf 'from stdin\\nsecond' | " + Cli() +
                              " trap --to 127.0.0.1 --community ops --specific 77 '" + marker + "' - 2>&1",
                          &out);
  ASSERT_EQ(status, 0) << out;
  ASSERT_TRUE(Logged(marker));
  std::string log = orvtest::ReadFile(orvtest::PeerValue("snmptrapd", "log"));
  // Searches backwards from the marker to the nearest TRAP|, the start of its own record, so other
  // traps in the log do not matter.
  std::string line = log.substr(log.rfind("TRAP|", log.find(marker)));
  line = line.substr(0, line.find('\n'));
  EXPECT_NE(line.find("|c=ops|"), std::string::npos) << line;
  EXPECT_NE(line.find("|s=.77|"), std::string::npos) << line;
  // Each input line becomes a binding of its own, both under the same OID.
  EXPECT_NE(line.find("STRING: \"from stdin\";;.1.3.6.1.4.1.5931.141 = STRING: \"second\""),
            std::string::npos)
      << line;
}

TEST(CommandTrap, ExitStatuses) {
  std::string out;
  EXPECT_EQ(orvtest::RunCommand(Cli() + " trap --to no-such-host.invalid x 2>&1", &out), 4);
  EXPECT_EQ(out, "orvnotify: trap: -5000006 the host name could not be resolved\n");
  EXPECT_EQ(orvtest::RunCommand(Cli() + " trap x 2>&1", &out), 2);
  EXPECT_EQ(orvtest::RunCommand(Cli() + " trap --to 127.0.0.1 2>&1", &out), 2);
  EXPECT_EQ(orvtest::RunCommand(Cli() + " trap --to 127.0.0.1 --specific -1 x 2>&1", &out), 2);
  EXPECT_EQ(orvtest::RunCommand(Cli() + " trap --to 127.0.0.1 '' 2>&1", &out), 2);  // the library refused it
  EXPECT_NE(out.find("-5000024"), std::string::npos) << out;
  // A text over what one v1 trap carries is refused, never sent cut.
  EXPECT_EQ(orvtest::RunCommand(Cli() + " trap --to 127.0.0.1 " + std::string(2501, 'x') + " 2>&1", &out), 2);
  EXPECT_NE(out.find("-5000064"), std::string::npos) << out;
  // Standard error is not redirected here, so the help text has to come on standard output.
  EXPECT_EQ(orvtest::RunCommand(Cli() + " trap --help", &out), 0);
  EXPECT_NE(out.find("--community"), std::string::npos);
}

TEST(CommandTrap2, SuffixEnterpriseAndStandardInput) {
  // The prefix differs from the first test's, as both may run under one process id and the search
  // takes the first match in the log.
  std::string marker = "cli2-" + std::to_string(::getpid());
  std::string out;
  ASSERT_EQ(orvtest::RunCommand(
                "printf '" + marker + "\\nnext' | " + Cli() +
                    " trap2 --to 127.0.0.1 --community ops --suffix 9.8 --enterprise .1.3.6.1.4.1.42 - 2>&1",
                &out),
            0)
      << out;
  ASSERT_TRUE(Logged(marker));
  std::string log = orvtest::ReadFile(orvtest::PeerValue("snmptrapd", "log"));
  std::string line = log.substr(log.rfind("TRAP|", log.find(marker)));
  line = line.substr(0, line.find('\n'));
  EXPECT_NE(line.find("|v=1|c=ops|"), std::string::npos) << line;
  // Enterprise .1.3.6.1.4.1.42 and suffix 9.8 join to .1.3.6.1.4.1.42.9.8, which is both the
  // trap's identifier and the name of each text binding.
  EXPECT_NE(line.find("OID: .1.3.6.1.4.1.42.9.8;;.1.3.6.1.4.1.42.9.8 = STRING: \"" + marker +
                      "\";;.1.3.6.1.4.1.42.9.8 = STRING: \"next\""),
            std::string::npos)
      << line;
  ASSERT_EQ(orvtest::RunCommand(Cli() + " trap2 --to 127.0.0.1 --specific 6 '" + marker + "-six' 2>&1", &out),
            0)
      << out;
  // Without --enterprise the default one is used, and --specific 6 adds .0.6 to it, with a zero
  // before the number.
  ASSERT_TRUE(
      Logged("OID: .1.3.6.1.4.1.5931.141.0.6;;.1.3.6.1.4.1.5931.141.0.6 = STRING: \"" + marker + "-six\""));
  EXPECT_EQ(orvtest::RunCommand(Cli() + " trap2 --to 127.0.0.1 --suffix 1..2 x 2>&1", &out), 2);  // no OID: an argument error
  EXPECT_EQ(
      out,
      "orvnotify: trap2: -10 SNMP v2c: the trap identifier (enterprise and suffix) is not a valid OID\n");
  // --specific and --suffix exclude each other, and the next case shows that leaving out both is
  // refused too.
  EXPECT_EQ(orvtest::RunCommand(Cli() + " trap2 --to 127.0.0.1 --specific 1 --suffix 2 x 2>&1", &out), 2);
  EXPECT_EQ(orvtest::RunCommand(Cli() + " trap2 --to 127.0.0.1 x 2>&1", &out), 2);
}

}  // namespace

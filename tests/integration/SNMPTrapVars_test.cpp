// Typed bindings against snmptrapd: every type letter of --var in v1, v2c, v3 and informs as
// snmptrapd -On decodes it, bad names and values refused with their own message before
// anything is sent, and the event of ORVNOTIFY-MIB printed by object name by an snmptrapd
// that loaded the MIB (tests/peers/snmptrapdmib.sh).
// peers: snmptrapd snmptrapdmib
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/SnmptrapdLog.hpp"
#include "support/TestEnv.hpp"

namespace {

// Each binding is three shell words: name, type letter and value. The order must match kDecoded,
// because the lists are compared whole. The leading space lets the string be appended to a
// command. 4294967295 is the largest 32-bit value, and 2147483648 would turn negative if handled
// as signed. 12345 ticks are hundredths of a second, 123.45 s, shown as 0:02:03.45. Bits count
// from the high end of the first byte: 0 and 3 give 0x80 + 0x10 = 90, and 9 is the second bit of
// the next byte, 40.
const char kVars[] =
    " --var 1.3.6.1.4.1.32473.9.1 i -5 --var 1.3.6.1.4.1.32473.9.2 u 4294967295"
    " --var 1.3.6.1.4.1.32473.9.3 c 2147483648 --var 1.3.6.1.4.1.32473.9.4 t 12345"
    " --var 1.3.6.1.4.1.32473.9.5 a 10.1.2.3 --var 1.3.6.1.4.1.32473.9.6 o 1.3.6.1.9"
    " --var 1.3.6.1.4.1.32473.9.7 x '0a 1B ff' --var 1.3.6.1.4.1.32473.9.8 d '1 2 255'"
    " --var 1.3.6.1.4.1.32473.9.9 b '0 3 9' --var 1.3.6.1.4.1.32473.9.10 n ''";
// What snmptrapd -On shows for kVars, in order.
const std::vector<std::string> kDecoded = {
    ".1.3.6.1.4.1.32473.9.1 = INTEGER: -5",          ".1.3.6.1.4.1.32473.9.2 = Gauge32: 4294967295",
    ".1.3.6.1.4.1.32473.9.3 = Counter32: 2147483648", ".1.3.6.1.4.1.32473.9.4 = Timeticks: (12345) 0:02:03.45",
    ".1.3.6.1.4.1.32473.9.5 = IpAddress: 10.1.2.3",  ".1.3.6.1.4.1.32473.9.6 = OID: .1.3.6.1.9",
    ".1.3.6.1.4.1.32473.9.7 = Hex-STRING: 0A 1B FF ", ".1.3.6.1.4.1.32473.9.8 = Hex-STRING: 01 02 FF ",
    ".1.3.6.1.4.1.32473.9.9 = Hex-STRING: 90 40 ",   ".1.3.6.1.4.1.32473.9.10 = NULL",
};

class SNMPTrapVars : public ::testing::Test {
 protected:
  // Only the v3 case reads these files; the passwords reach the command line tool as file names,
  // not as arguments.
  void SetUp() override {
    orvtest::WriteFile(m_dir.File("auth"), "authpassword1\n");
    orvtest::WriteFile(m_dir.File("priv"), "privpassword1\n");
  }
  // The command line with this program's own sender engine and the peer's registry.
  std::string Run(const std::string& args) const {
    // Only builds the shell line; RunCommand executes it. The assignments in front apply to this
    // one command, and 2>&1 puts the error messages into the captured output, which the refusal
    // test compares.
    return "ORVNOTIFY_SNMP_ENGINE_ID=" + orvtest::PeerValue("snmptrapd", "engineid-vars") +
           " ORVNOTIFY_REGISTRY_DIR=" + orvtest::PeerValue("snmptrapd", "registry") + " " + orvtest::CliPath() + " " +
           args + " 2>&1";
  }
  // The process id keeps this run's traps apart from those of earlier runs in the same log. Two
  // calls with the same word give the same marker, so loops that need distinct ones append "x" and
  // a counter, as in vars-4711x2.
  static std::string Marker(const char* what) { return std::string(what) + "-" + std::to_string(::getpid()); }
  orvtest::TempDir m_dir;
};

TEST_F(SNMPTrapVars, EveryTypeLetterArrivesDecodedInEveryVersion) {
  const std::string v3 = "--user sha-aes --auth sha --priv aes --auth-password-file " + m_dir.File("auth") +
                         " --priv-password-file " + m_dir.File("priv");
  // The version is the number in the SNMP message: 0 for v1, 1 for v2c and 3 for v3. The inform
  // goes out as v2c, so it also expects 1. The v1 case has no lead because v1 carries enterprise,
  // generic and specific trap in fields of their own, checked separately below.
  struct {
    std::string command;  // before the bindings; the marker is the text
    std::string version;
    std::vector<std::string> lead;  // what comes before the typed bindings
  } cases[] = {
      {"trap --to 127.0.0.1 --enterprise 1.3.6.1.4.1.32473 --generic 6 --specific 3", "0", {}},
      {"trap2 --to 127.0.0.1 --trap-oid 1.3.6.1.4.1.32473.0.9", "1", {".1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.4.1.32473.0.9"}},
      {"trap3 --to 127.0.0.1 " + v3 + " --trap-oid 1.3.6.1.4.1.32473.0.9", "3",
       {".1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.4.1.32473.0.9"}},
      {"inform --to 127.0.0.1 --trap-oid 1.3.6.1.4.1.32473.0.9 --timeout 2", "1",
       {".1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.4.1.32473.0.9"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string marker = Marker("vars") + "x" + std::to_string(++n);
    std::string out;
    ASSERT_EQ(orvtest::RunCommand(Run(c.command + kVars + " '" + marker + "'"), &out), 0) << c.command << ": " << out;
    orvtest::LoggedTrap trap;
    ASSERT_TRUE(orvtest::FindLoggedTrap(marker, &trap)) << c.command;
    EXPECT_EQ(trap.fields["v"], c.version) << c.command;
    std::vector<std::string> bindings = trap.bindings;
    // From v2c on the first binding is the sender's uptime, which differs on every run. Only its
    // name and type are checked, then it is removed so that the rest can be compared exactly. The
    // ASSERT keeps bindings[0] from being read in an empty list.
    if (c.version != "0") {
      ASSERT_FALSE(bindings.empty());
      EXPECT_EQ(bindings[0].rfind(".1.3.6.1.2.1.1.3.0 = Timeticks: ", 0), 0u) << bindings[0];
      bindings.erase(bindings.begin());
    } else {
      EXPECT_EQ(trap.fields["e"], ".1.3.6.1.4.1.32473") << c.command;
      EXPECT_EQ(trap.fields["g"], "6");
      EXPECT_EQ(trap.fields["s"], ".3");
    }
    // Builds the full list in sending order: lead, the ten typed bindings, then the text. That
    // makes 11 entries for v1 and 12 for the others, so a missing, extra or reordered binding
    // fails the comparison.
    std::vector<std::string> expected = c.lead;
    expected.insert(expected.end(), kDecoded.begin(), kDecoded.end());
    // The text follows, named by the trap OID (the enterprise in v1), as without --var.
    expected.push_back((c.version == "0" ? std::string(".1.3.6.1.4.1.32473") : ".1.3.6.1.4.1.32473.0.9") +
                       " = STRING: \"" + marker + "\"");
    EXPECT_EQ(bindings, expected) << c.command;
  }
}

TEST_F(SNMPTrapVars, BadBindingsAreRefusedBeforeSending) {
  // The var text is pasted unquoted, so the shell splits it into name, type and value. Several
  // values miss a limit by one: 2147483648 is one above the largest INTEGER, 256 one above a byte,
  // and 0a1 lacks one hex digit.
  struct {
    std::string var;
    std::string message;
  } cases[] = {
      {"1.3.x i 1", "orvnotify: trap2: --var 1.3.x i '1': '1.3.x' is not an OBJECT IDENTIFIER"},
      {"1.3.6 q 1", "orvnotify: trap2: --var 1.3.6 q '1': unknown type 'q'; the types are i u c s x d n o t a b"},
      {"1.3.6 i 2147483648", "orvnotify: trap2: --var 1.3.6 i '2147483648': i takes an INTEGER "
                             "-2147483648..2147483647"},
      {"1.3.6 u -1", "orvnotify: trap2: --var 1.3.6 u '-1': u takes an Unsigned32 0..4294967295"},
      {"1.3.6 a 10.1.2", "orvnotify: trap2: --var 1.3.6 a '10.1.2': a takes an IPv4 address"},
      {"1.3.6 o 1.x", "orvnotify: trap2: --var 1.3.6 o '1.x': o takes an OBJECT IDENTIFIER (dotted numbers)"},
      {"1.3.6 x 0a1", "orvnotify: trap2: --var 1.3.6 x '0a1': x takes hex pairs (0a1b or '0A 1B')"},
      {"1.3.6 d 256", "orvnotify: trap2: --var 1.3.6 d '256': d takes decimal bytes 0..255 ('10 27')"},
      {"1.3.6 b x", "orvnotify: trap2: --var 1.3.6 b 'x': b takes bit numbers 0..65535 ('0 3 9')"},
  };
  for (const auto& c : cases) {
    // All cases share one marker, since none of them may arrive; a trap that got through would
    // also fail the cases after it.
    std::string marker = Marker("bad");
    std::string out;
    EXPECT_EQ(orvtest::RunCommand(Run("trap2 --to 127.0.0.1 --trap-oid 1.3.6.1.4.1.32473.0.9 --var " + c.var +
                                      " '" + marker + "'"),
                                  &out),
              2)
        << c.var;
    // Only the first line is compared, so more output may follow it. Without a newline, find gives
    // npos and substr takes the whole text.
    EXPECT_EQ(out.substr(0, out.find('\n')), c.message) << c.var;
    orvtest::LoggedTrap trap;
    // A pass means waiting out the full time, so it is cut to 100 ms; nine cases add about a
    // second.
    EXPECT_FALSE(orvtest::FindLoggedTrap(marker, &trap, 100)) << c.var;
  }
}

// snmptrapd with ORVNOTIFY-MIB loaded names the notification and each object.
TEST_F(SNMPTrapVars, TheTypedEventIsPrintedByObjectNames) {
  std::string log = orvtest::PeerValue("snmptrapdmib", "log");
  std::string to = " --to 127.0.0.1:" + orvtest::PeerValue("snmptrapdmib", "port");
  std::string marker = Marker("typed");
  std::string out;
  // The shell's printf turns \n into a real line break, and the double quotes keep it inside one
  // argument. The first line is expected as the title and the second as the body. The marker is
  // part of the printf format, so it must not contain % or a backslash.
  ASSERT_EQ(orvtest::RunCommand(Run("trap2" + to + " --typed --severity warning --source db1 --event-id 77 "
                                    "\"$(printf 'Disk full " + marker + "\\non /var')\""),
                                &out),
            0)
      << out;
  ASSERT_EQ(orvtest::RunCommand(Run("trap" + to + " --typed --source db2 'v1 " + marker + "'"), &out), 0) << out;
  std::string v2, v1;
  // Reads the log again on each try and succeeds only when both traps are in it, so v2 and v1 are
  // set together.
  ASSERT_TRUE(orvtest::WaitUntil([&] {
    std::string all = orvtest::ReadFile(log);
    size_t a = all.find("Disk full " + marker), b = all.find("v1 " + marker);
    if (a == std::string::npos || b == std::string::npos) return false;
    // Cuts out the record that holds the title: from the last "TRAP|" before it to the end of its
    // line.
    v2 = all.substr(all.rfind("TRAP|", a), all.find('\n', a) - all.rfind("TRAP|", a));
    v1 = all.substr(all.rfind("TRAP|", b), all.find('\n', b) - all.rfind("TRAP|", b));
    return true;
  }));
  // Looked for as a part of the record, because what comes before it, such as the uptime, changes
  // between runs.
  EXPECT_NE(v2.find(";;SNMPv2-SMI::snmpModules.1.1.4.1.0 = OID: ORVNOTIFY-MIB::orvNotifyEvent;;"
                    "ORVNOTIFY-MIB::orvNotifyTitle.0 = STRING: \"Disk full " + marker + "\";;"
                    "ORVNOTIFY-MIB::orvNotifyBody.0 = STRING: \"on /var\";;"
                    "ORVNOTIFY-MIB::orvNotifySeverity.0 = INTEGER: warning(5);;"
                    "ORVNOTIFY-MIB::orvNotifySource.0 = STRING: db1;;"
                    "ORVNOTIFY-MIB::orvNotifyEventId.0 = Gauge32: 77"),
            std::string::npos)
      << v2;
  // The v1 record has no changing part, so it is compared whole. It also shows what the options
  // left out amount to: an empty body, severity info(7) and event id 0.
  EXPECT_EQ(v1, "TRAP|v=0|e=ORVNOTIFY-MIB::orvNotifyMIB|s=ORVNOTIFY-MIB::orvNotifyEvent|"
                "b=ORVNOTIFY-MIB::orvNotifyTitle.0 = STRING: \"v1 " + marker + "\";;"
                "ORVNOTIFY-MIB::orvNotifyBody.0 = \"\";;ORVNOTIFY-MIB::orvNotifySeverity.0 = INTEGER: info(7);;"
                "ORVNOTIFY-MIB::orvNotifySource.0 = STRING: db2;;ORVNOTIFY-MIB::orvNotifyEventId.0 = Gauge32: 0");
}

// A severity without --typed is one more binding, orvNotifySeverity.0 after the text, in
// every version and in an inform; without one the notification is as it was.
TEST_F(SNMPTrapVars, SeverityIsOneMoreBindingAfterTheText) {
  const std::string to = " --to 127.0.0.1:" + orvtest::PeerValue("snmptrapdmib", "port");
  const std::string log = orvtest::PeerValue("snmptrapdmib", "log");
  // An empty severity stands for a command without the option; its empty last means that nothing
  // may follow the text.
  struct {
    std::string command;
    std::string severity;
    std::string last;  // the last binding as snmptrapd prints it
  } cases[] = {
      {"trap" + to, "info", "ORVNOTIFY-MIB::orvNotifySeverity.0 = INTEGER: info(7)"},
      {"trap2" + to + " --specific 3", "warning", "ORVNOTIFY-MIB::orvNotifySeverity.0 = INTEGER: warning(5)"},
      {"inform" + to + " --specific 3", "error", "ORVNOTIFY-MIB::orvNotifySeverity.0 = INTEGER: error(4)"},
      {"trap2" + to + " --suffix 141.0.4", "critical", "ORVNOTIFY-MIB::orvNotifySeverity.0 = INTEGER: critical(3)"},
      {"trap" + to, "", ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    // The log is searched for the marker as a substring, so the counter must stay below ten: x1
    // would also be found in x10.
    const std::string marker = Marker("sev") + "x" + std::to_string(++n);
    std::string out;
    // With no severity the option is dropped altogether, not passed with an empty value.
    ASSERT_EQ(orvtest::RunCommand(Run(c.command + (c.severity.empty() ? "" : " --severity " + c.severity) + " '" +
                                      marker + "'"),
                                  &out),
              0)
        << c.command << ": " << out;
    std::string line;
    ASSERT_TRUE(orvtest::WaitUntil([&] {
      const std::string all = orvtest::ReadFile(log);
      const size_t at = all.find(marker);
      if (at == std::string::npos) return false;
      // The slice starts at the marker, not at the start of the record, so the bindings before the
      // text play no part in the check.
      line = all.substr(at, all.find('\n', at) - at);
      return true;
    })) << c.command;
    // The text's binding ends with the marker; the severity's follows it.
    const std::string after = line.substr(marker.size() + 1);
    // The + 1 above skips the quote that closes the text, so what remains is ";;" and the severity
    // binding, or nothing. Comparing the whole rest also proves that no further binding follows.
    EXPECT_EQ(after, c.last.empty() ? "" : ";;" + c.last) << c.command << ": " << line;
  }
}

}  // namespace

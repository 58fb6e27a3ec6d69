// orvnotify trap3 and inform against snmptrapd: passphrases from files, v3 traps from the
// engine of ORVNOTIFY_SNMP_ENGINE_ID, v2c and v3 informs acknowledged, and the exit
// statuses of a refused user, a silent receiver and usage errors.
// peers: snmptrapd
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/SnmptrapdLog.hpp"
#include "support/TestEnv.hpp"
#include "support/UdpReceiver.hpp"

namespace {

// Runs the command-line program as a shell command against a live snmptrapd and judges it from
// outside. The fixture puts passphrases into files, Run builds the complete shell line, and
// RunCommand returns the exit status and the output. Delivery is proved by finding a marker with
// the process id in the daemon's log. Failures are proved by the status together with the error
// number printed.
std::string Cli() { return orvtest::CliPath(); }
bool Logged(const std::string& needle) { return orvtest::SnmptrapdLogged(needle); }

class CommandInform : public ::testing::Test {
 protected:
  void SetUp() override {
    // The file ends in a newline that is not meant as part of the passphrase, so delivery also
    // depends on how the option reads such a file.
    orvtest::WriteFile(m_dir.File("auth"), "authpassword1\n");
    orvtest::WriteFile(m_dir.File("priv"), "privpassword1\n");
    orvtest::WriteFile(m_dir.File("wrong"), "not-the-passphrase\n");
  }
  // The command line with the peer's sender engine for this program and its registry.
  std::string Run(const std::string& args) const {
    // The assignments stand directly before the program, so they apply to that child alone, and a
    // pipe has to be placed in front of the whole string. The arguments are pasted in unquoted: a
    // text with spaces must bring its own quotes.
    return "ORVNOTIFY_SNMP_ENGINE_ID=" + orvtest::PeerValue("snmptrapd", "engineid-cli") +
           " ORVNOTIFY_REGISTRY_DIR=" + orvtest::PeerValue("snmptrapd", "registry") + " " + Cli() + " " + args +
           " 2>&1";
  }
  // Only the authentication file can be swapped, so a failure with "wrong" comes from
  // authentication and not from decryption.
  std::string Secrets(const char* auth = "auth") const {
    return "--auth-password-file " + m_dir.File(auth) + " --priv-password-file " + m_dir.File("priv");
  }
  orvtest::TempDir m_dir;
};

TEST_F(CommandInform, Trap3AndInformsDelivered) {
  std::string marker = "cli3-" + std::to_string(::getpid());
  std::string out;
  // A trap is not acknowledged, so status 0 says no more than that it was sent; the log checks
  // below show the arrival.
  ASSERT_EQ(orvtest::RunCommand(Run("trap3 --to 127.0.0.1 --user sha256-aes --auth sha256 --priv aes " +
                                    Secrets() + " --suffix 141.0.3 'trap3 " + marker + "'"),
                                &out),
            0)
      << out;
  EXPECT_TRUE(Logged("|c=sha256-aes|"));
  EXPECT_TRUE(Logged("trap3 " + marker));
  // The closing "-" makes the program take the text from the pipe.
  ASSERT_EQ(orvtest::RunCommand("printf 'inform3 " + marker + "' | " +
                                    Run("inform --v3 --to 127.0.0.1:162 --user sha512-aes256 --auth sha512 "
                                        "--priv aes256 " + Secrets() + " --retries 2 --timeout 2 --specific 4 -"),
                                &out),
            0)
      << out;
  EXPECT_TRUE(Logged("inform3 " + marker));
  ASSERT_EQ(orvtest::RunCommand(Run("inform --to 127.0.0.1 --community ops --specific 5 'inform2c " + marker + "'"),
                                &out),
            0)
      << out;
  EXPECT_TRUE(Logged("inform2c " + marker));
}

TEST_F(CommandInform, ExitStatuses) {
  std::string out;
  EXPECT_EQ(orvtest::RunCommand(Run("inform --v3 --to 127.0.0.1 --user sha-aes --auth sha --priv aes " +
                                    Secrets("wrong") + " --timeout 2 --specific 1 x"),
                                &out),
            7);  // refused by the receiver
  EXPECT_NE(out.find("-5000061"), std::string::npos) << out;
  orvtest::UdpReceiver silent;
  EXPECT_EQ(orvtest::RunCommand(Run("inform --to 127.0.0.1:" + std::to_string(silent.Port()) +
                                    " --retries 1 --timeout 1 --specific 1 x"),
                                &out),
            6);  // not acknowledged in time
  EXPECT_NE(out.find("-5000060"), std::string::npos) << out;
  for (const char* v3 : {"", "--v3 --user u "}) {
    EXPECT_EQ(orvtest::RunCommand(Run(std::string("inform ") + v3 + "--to no-such-host.invalid --specific 1 x"), &out), 4)
        << out;
    EXPECT_NE(out.find("-5000006"), std::string::npos) << out;
  }
  EXPECT_EQ(orvtest::RunCommand(Run("trap3 --to 127.0.0.1 --specific 1 x"), &out), 2);  // no --user
  EXPECT_EQ(orvtest::RunCommand(Run("trap3 --to 127.0.0.1 --user u --auth sha3 --specific 1 x"), &out), 2);
  EXPECT_EQ(orvtest::RunCommand(Run("inform --to 127.0.0.1 --user u --specific 1 x"), &out), 2);  // no --v3
  EXPECT_EQ(orvtest::RunCommand(Run("inform --to 127.0.0.1 --retries 101 --specific 1 x"), &out), 2);
  // Privacy without authentication is the library's refusal.
  EXPECT_EQ(orvtest::RunCommand(Run("trap3 --to 127.0.0.1 --user u --auth none --priv aes --priv-password-file " +
                                    m_dir.File("priv") + " --specific 1 x"),
                                &out),
            2);
  EXPECT_NE(out.find("-5000063"), std::string::npos) << out;
  EXPECT_EQ(orvtest::RunCommand(Cli() + " trap3 --help", &out), 0);
  EXPECT_NE(out.find("--auth-password-file"), std::string::npos);
}

// Each SNMPv3 argument error with its own message and exit status 2, before anything is
// sent: a passphrase over 256 characters, a user name over 32 octets (RFC 3414), an
// engine ID that is no hex of 5 to 32 bytes, an all-zero engine ID (RFC 3411), an OID
// that is none.
TEST_F(CommandInform, EachArgumentErrorItsOwnMessage) {
  orvtest::WriteFile(m_dir.File("long"), std::string(257, 'p') + "\n");
  const std::string user = "--user sha-aes --auth sha --priv aes ";
  struct Row {
    std::string command;
    const char* said;
  } rows[] = {
      {Run("trap3 --to 127.0.0.1 " + user + Secrets("long") + " --specific 1 x"), "over 256 characters"},
      {Run("inform --v3 --to 127.0.0.1 --user " + std::string(33, 'u') + " --specific 1 x"), "over 32 octets"},
      {"ORVNOTIFY_SNMP_ENGINE_ID=80001f88zz " + Cli() + " trap3 --to 127.0.0.1 " + user + Secrets() +
           " --specific 1 x 2>&1",
       "not 5 to 32 bytes of hex"},
      {"ORVNOTIFY_SNMP_ENGINE_ID=0000000000 " + Cli() + " trap3 --to 127.0.0.1 " + user + Secrets() +
           " --specific 1 x 2>&1",
       "all zeros"},
      {Run("trap3 --to 127.0.0.1 " + user + Secrets() + " --suffix 141.x.1 x"), "not a valid OID"},
      {Run("inform --v3 --to 127.0.0.1 " + user + Secrets() + " --suffix 141.x.1 x"), "not a valid OID"},
  };
  for (const Row& row : rows) {
    std::string out;
    EXPECT_EQ(orvtest::RunCommand(row.command, &out), 2) << row.command << ": " << out;
    EXPECT_NE(out.find(row.said), std::string::npos) << out;
  }
}

}  // namespace

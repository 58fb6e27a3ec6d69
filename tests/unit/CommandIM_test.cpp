// The front end's im command: a message through the scripted OSCAR network with the
// password from the environment or a file, exit statuses and the failure line.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tools/peers/MsnNetwork.hpp"
#include "tools/peers/ScriptedServer.hpp"
#include "support/TestEnv.hpp"
#include "tools/peers/OscarNetwork.hpp"

namespace {

using orvtest::OscarNetwork;

std::string Cli() {
  const char* cli = std::getenv("ORVNOTIFY_CLI");
  return cli ? cli : "orvnotify";
}

// The environment text stands before the command as a shell assignment such as NAME=value, so it
// holds for this one run and passes through timeout to the program. Standard error is merged into
// the output, where the failure line is expected.
int RunIM(const std::string& arguments, std::string* output, const std::string& environment = "") {
  return orvtest::RunCommand(environment + " timeout 60 " + Cli() + " im " + arguments + " 2>&1", output);
}

TEST(CommandIM, SendsThroughTheNetwork) {
  OscarNetwork net;
  // Only this account is on the contact list, which is what separates the two runs below: the
  // first destination is on it and "stranger" is not.
  net.SetBuddies({"87654321"});
  std::string server = "--server 127.0.0.1 --port " + std::to_string(net.LoginPort());
  std::string output;
  ASSERT_EQ(RunIM("--network icq --from 12345678 --to 87654321 --timeout 5 " + server + " 'disk full'", &output,
                  "ORVNOTIFY_IM_PASSWORD=secret"),
            0)
      << output;
  // This has to be an assertion that stops the test, because the next line indexes the first
  // message.
  ASSERT_EQ(net.Messages().size(), 1u);
  EXPECT_EQ(net.Messages()[0].text, "disk full");
  // The roasted "secret" in the credentials frame: the password came from the environment.
  EXPECT_NE(OscarNetwork::ToHex(net.Received(OscarNetwork::kLogin)[0]).find("8043E2B65CF2"), std::string::npos);

  // The second run sets no password variable and names a file instead. The file ends in a newline,
  // as one written by an editor would.
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("pw"), "secret\n");
  // The command line is valid, so the unknown destination counts as a failed delivery with status
  // 1, not as a usage error with status 2.
  EXPECT_EQ(RunIM("--network icq --from 12345678 --to stranger --timeout 5 --password-file " + dir.File("pw") + " " +
                      server + " hi",
                  &output),
            1);
  EXPECT_EQ(output, "orvnotify: im: -7000030 the destination is not on the contact list or did not answer\n");
}

TEST(CommandIM, SendsToMSN) {
  orvtest::MsnNetwork net;
  // This must come before RunIM, because the child process inherits the settings made here.
  net.Start();  // also points the Passport host and the trusted CA at the network
  std::string output;
  EXPECT_EQ(RunIM(std::string("--network msn --from ") + orvtest::MsnNetwork::kAccount + " --to " +
                      orvtest::MsnNetwork::kContact + " --timeout 5 --server 127.0.0.1 --port " +
                      std::to_string(net.DispatchPort()) + " 'disk full'",
                  &output, "ORVNOTIFY_IM_PASSWORD=secret"),
            0)
      << output;
  net.Stop();
  // The blank line ends the message headers, so the search succeeds only if the text begins the
  // body directly after them.
  EXPECT_NE(net.MessagePayload().find("\r\n\r\ndisk full"), std::string::npos);
}

// A login server that accepts the connection and never greets: the call ends with the
// time-out it was given, as a time-out (exit 6), having sent nothing.
TEST(CommandIM, SilentLoginServerIsATimeout) {
  for (const char* network : {"icq", "aim"}) {
    SCOPED_TRACE(network);
    orvtest::ScriptedServer server;
    server.Pause(6000).Close();
    server.Start();
    std::string output;
    const auto start = std::chrono::steady_clock::now();
    const int status = RunIM(std::string("--network ") + network + " --from 12345678 --to 87654321 --timeout 5 "
                             "--server 127.0.0.1 --port " + std::to_string(server.Port()) + " hi",
                             &output, "ORVNOTIFY_IM_PASSWORD=secret");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    server.StopListening();
    server.Join();
    EXPECT_EQ(status, 6) << output;
    EXPECT_EQ(output, "orvnotify: im: -7000031 the time for the call ran out\n");
    EXPECT_LT(elapsed, std::chrono::milliseconds(5500));
    EXPECT_GT(elapsed, std::chrono::milliseconds(4500));
    EXPECT_EQ(server.Received(), "");
  }
}

// The password is set for every row, so a missing one cannot be the error that is reported. Each
// row lacks one required part or gives one value that the command refuses.
TEST(CommandIM, UsageErrors) {
  struct Case {
    const char* arguments;
    const char* output;
  } cases[] = {
      {"--from a --to b hi", "orvnotify: im: --network msn|icq|aim is missing\n"},
      {"--network xmpp --from a --to b hi", "orvnotify: im: --network takes msn, icq or aim\n"},
      {"--network icq --from a --to b --proxy http --proxy-host h --proxy-port 1 hi",
       "orvnotify: im: --proxy takes socks4 or socks5 (http only with --network msn)\n"},
      {"--network icq --to b hi", "orvnotify: im: --from ACCOUNT is missing\n"},
      {"--network icq --from a hi", "orvnotify: im: --to LIST is missing\n"},
      {"--network icq --from a --to b", "orvnotify: im: exactly one MESSAGE (or -) is expected\n"},
      {"--network icq --from a --to b --charset utf16 hi",
       "orvnotify: im: --charset takes ascii, gbk, big5, shift_jis or korean\n"},
      {"--network icq --from a --to b --proxy socks5 hi", "orvnotify: im: --proxy needs --proxy-host and --proxy-port\n"},
  };
  for (const Case& c : cases) {
    std::string output;
    EXPECT_EQ(RunIM(c.arguments, &output, "ORVNOTIFY_IM_PASSWORD=x"), 2) << c.arguments;
    // Only the first line is compared, newline included, so whatever follows it is free to change.
    // If the output has no newline, npos + 1 wraps to 0, the substring is empty and the comparison
    // fails.
    EXPECT_EQ(output.substr(0, output.find('\n') + 1), c.output) << c.arguments;
  }
}

}  // namespace

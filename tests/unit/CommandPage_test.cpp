// The front end's page command: a page through the scripted modem, exit statuses and the
// failure line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tools/peers/FakeModem.hpp"
#include "support/TestEnv.hpp"

namespace {

// ORVNOTIFY_CLI picks the program under test; otherwise the shell looks the bare name up on PATH.
std::string Cli() {
  const char* cli = std::getenv("ORVNOTIFY_CLI");
  return cli ? cli : "orvnotify";
}

// Runs the front end with a bound on its time; standard error goes with standard output.
int RunPage(const std::string& arguments, std::string* output, const std::string& input = "") {
  std::string command = "timeout 60 " + Cli() + " page " + arguments + " 2>&1";
  // The input serves as printf's format inside single quotes, so "\\n" in a C++ literal arrives as
  // a newline, while a quote or a percent sign would change the command. The pipeline's status is
  // that of its last command, the program under test.
  if (!input.empty()) command = "printf '" + input + "' | " + command;
  return orvtest::RunCommand(command, output);
}

TEST(CommandPage, PagesThroughTheModemWithDigitsFromStandardInput) {
  orvtest::FakeModem modem;
  orvtest::ScopedComDevices devices;  // the child inherits ORVNOTIFY_COM_DEVICE
  // The number linked here must match the --port 2 passed below.
  devices.Link(2, modem.DevicePath());
  modem.Start();
  std::string output;
  EXPECT_EQ(RunPage("--port 2 --wait 1 9,5551234 -", &output, "1234#\\n"), 0) << output;
  // The whole dialogue is compared, so any change to the setup commands or their order shows here.
  // The operand "-" is replaced by the digits read, without their newline: "1234#\n" is dialled as
  // ATDT1234#;.
  EXPECT_EQ(modem.Received(), "+++\rATZ\rATE0V1&C1&D2S8=1\rATH0\rATX4\rATDT9,5551234;\rATX3\rATDT1234#;\rATH0\r");
}

// Each stage shows on a terminal; on a pipe only with -v, which shows the dialogue.
TEST(CommandPage, ShowsItsStagesOnATerminalAndTheDialogueWithVerbose) {
  orvtest::FakeModem modem;
  orvtest::ScopedComDevices devices;
  devices.Link(2, modem.DevicePath());
  modem.Start();
  std::string shown;
  // The helper script runs the command on a terminal of its own, since RunCommand alone gives it a
  // pipe. ORV_SOURCE_DIR must be set, as its value goes straight into a std::string.
  EXPECT_EQ(orvtest::RunCommand("python3 " + std::string(std::getenv("ORV_SOURCE_DIR")) +
                                    "/tests/support/pty_run.py -- " + Cli() + " page --port 2 --wait 1 9,5551234 1234#",
                                &shown),
            0)
      << shown;
  size_t at = 0;
  // The terminal turns each "\n" into "\r\n", hence the endings here.
  for (const char* stage : {"orvnotify: page: opened ", "orvnotify: page: initialising the modem\r\n",
                            "orvnotify: page: dialling 9,5551234\r\n", "orvnotify: page: waiting 1 seconds\r\n",
                            "orvnotify: page: dialling 1234#\r\n", "orvnotify: page: hanging up\r\n"}) {
    // Each search starts where the previous stage was found, which enforces the order. Once a
    // stage is missing, the position is npos and the later searches fail too.
    at = shown.find(stage, at);
    EXPECT_NE(at, std::string::npos) << stage << " in order in:\n" << shown;
  }
  std::string piped;
  // The same page on a pipe must print nothing, so scripts see output only on failure or on
  // request.
  EXPECT_EQ(RunPage("--port 2 --wait 1 9,5551234 1234#", &piped), 0);
  EXPECT_EQ(piped, "");
  EXPECT_EQ(RunPage("-v --port 2 --wait 1 9,5551234 1234#", &piped), 0);
  EXPECT_NE(piped.find(" ms] > ATDT9,5551234;"), std::string::npos) << piped;
  EXPECT_NE(piped.find(" ms] * Dialing 1234# ..."), std::string::npos) << piped;
}

TEST(CommandPage, ExitStatuses) {
  orvtest::ScopedComDevices devices;  // no device at all
  struct Case {
    const char* arguments;
    int status;
    const char* output;
  } cases[] = {
      {"--help", 0, "Usage: orvnotify page"},
      {"555-1234", 2, "orvnotify: page: -3000024 "},  // the library refused the argument
      {"--port 4 5551234", 1, "orvnotify: page: -3000026 the COM port could not be opened\n"},
      {"", 2, "orvnotify: page: PHONE is missing\n"},
      {"--port 256 5551234", 2, "orvnotify: page: --port takes 0..255\n"},
      {"--wait 301 5551234", 2, "orvnotify: page: --wait takes 0..300\n"},
      {"1 2 3", 2, "orvnotify: page: PHONE and DIGITS at most\n"},
      {"--bogus 1", 2, "orvnotify: page: unknown option '--bogus'\n"},
  };
  for (const Case& c : cases) {
    std::string output;
    EXPECT_EQ(RunPage(c.arguments, &output), c.status) << c.arguments;
    EXPECT_NE(output.find(c.output), std::string::npos) << c.arguments << ": " << output;
  }
}

}  // namespace

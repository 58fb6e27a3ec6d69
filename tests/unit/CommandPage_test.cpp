// The front end's page command: a page through the scripted modem, exit statuses and the
// failure line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tools/orvnotify/FakeModem.hpp"
#include "support/TestEnv.hpp"

namespace {

std::string Cli() {
  const char* cli = std::getenv("ORVNOTIFY_CLI");
  return cli ? cli : "orvnotify";
}

// Runs the front end with a bound on its time; standard error goes with standard output.
int RunPage(const std::string& arguments, std::string* output, const std::string& input = "") {
  std::string command = "timeout 60 " + Cli() + " page " + arguments + " 2>&1";
  if (!input.empty()) command = "printf '" + input + "' | " + command;
  return orvtest::RunCommand(command, output);
}

TEST(CommandPage, PagesThroughTheModemWithDigitsFromStandardInput) {
  orvtest::FakeModem modem;
  orvtest::ScopedComDevices devices;  // the child inherits ORVNOTIFY_COM_DEVICE
  devices.Link(2, modem.DevicePath());
  modem.Start();
  std::string output;
  EXPECT_EQ(RunPage("--port 2 --wait 1 9,5551234 -", &output, "1234#\\n"), 0) << output;
  EXPECT_EQ(modem.Received(), "+++\rATZ\rATE0V1&C1&D2S8=1\rATH0\rATX4\rATDT9,5551234;\rATX3\rATDT1234#;\rATH0\r");
}

TEST(CommandPage, ExitStatuses) {
  orvtest::ScopedComDevices devices;  // no device at all
  struct Case {
    const char* arguments;
    int status;
    const char* output;
  } cases[] = {
      {"--help", 0, "Usage: orvnotify page"},
      {"555-1234", 1, "orvnotify: page: -3000024 "},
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

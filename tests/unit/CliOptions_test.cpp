// The front end's number options, read by one parser for every command: decimal (a
// leading zero is not octal), 0x hex, and nothing else (signs, spaces, trailing text,
// values out of range or past what a long holds are usage errors, status 2).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tools/peers/FakeModem.hpp"
#include "support/TestEnv.hpp"

namespace {

std::string Cli() {
  const char* cli = std::getenv("ORVNOTIFY_CLI");
  return cli ? cli : "orvnotify";
}

TEST(CliOptions, NumbersAreDecimalOrHexAndNothingElse) {
  orvtest::ScopedComDevices devices;  // no serial device at all: a page fails on opening it
  struct Case {
    const char* arguments;
    int status;
    const char* output;
  } cases[] = {
      // "08" is eight, so the page goes as far as opening COM9.
      {"page --port 08 5551234", 1, "orvnotify: page: -3000026 "},
      {"page --port 0x10 5551234", 1, "orvnotify: page: -3000026 "},
      {"page --port +1 5551234", 2, "orvnotify: page: --port takes 0..255\n"},
      {"page --port ' 1' 5551234", 2, "orvnotify: page: --port takes 0..255\n"},
      {"page --port 0x 5551234", 2, "orvnotify: page: --port takes 0..255\n"},
      {"page --wait 99999999999999999999999 5551234", 2, "orvnotify: page: --wait takes 0..300\n"},
      {"event --category +5 text", 2, "orvnotify: event: --category takes 0..65535\n"},
      {"event --id 0x1FFFFFFFF text", 2, "orvnotify: event: --id takes 0..4294967295\n"},
      {"event --level 4 text", 2, "orvnotify: event: --level takes 0..3\n"},
      {"popup --level x --to HOST text", 2, "orvnotify: popup: --level takes 0..3\n"},
      {"print --list --level x", 2, "orvnotify: print: --level takes 0..3\n"},
      {"print --printer p --column A:99999999999999999999999 --row x", 2, "orvnotify: print: --column takes"},
      {"print --printer p --column A:1x --row x", 2, "orvnotify: print: --column takes"},
      {"print --printer p --column A:1 --rows-per-print 1001 --row x", 2, "orvnotify: print: --rows-per-print"},
      {"print --bogus", 2, "orvnotify: print: unknown option '--bogus'\n"},
      {"trap --to 127.0.0.1 --specific -1 text", 2, "orvnotify: trap: --specific takes 0..4294967295\n"},
      {"trap2 --to 127.0.0.1 --specific 2147483648 text", 2, "orvnotify: trap2: --specific takes a signed"},
  };
  for (const Case& c : cases) {
    std::string output;
    EXPECT_EQ(orvtest::RunCommand("timeout 60 " + Cli() + " " + c.arguments + " 2>&1 </dev/null", &output), c.status)
        << c.arguments << ": " << output;
    EXPECT_NE(output.find(c.output), std::string::npos) << c.arguments << ": " << output;
  }
}

}  // namespace

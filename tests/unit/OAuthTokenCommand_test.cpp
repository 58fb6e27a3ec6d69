// RunTokenCommand: the first line of what the operator's command prints, its failures,
// and a command that outlives the deadline.
#include "source/util/oauth/OAuthTokenCommand.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(OAuthTokenCommand, FirstLineOrAClearFailure) {
  struct Case {
    const char* command;
    bool ok;
    const char* result;  // the line, or a part of the failure
  };
  const Case cases[] = {
      {"printf 'tok-1\\nsecond\\n'", true, "tok-1"},
      {"printf 'tok-crlf\\r\\n'", true, "tok-crlf"},
      {"printf 'no-line-end'", true, "no-line-end"},
      {"echo tok; exit 3", false, "exited with status 3"},
      {"exit 0", false, "printed no token"},
      {"read line; echo \"got:$line\"", true, "got:"},  // standard input is /dev/null
      {"/nonexistent/helper", false, "exited with status 127"},
  };
  for (const Case& c : cases) {
    std::string line, failure;
    EXPECT_EQ(oauth::RunTokenCommand(c.command, Deadline::In(5000), &line, &failure), c.ok) << c.command;
    EXPECT_NE((c.ok ? line : failure).find(c.result), std::string::npos) << c.command << ": " << line << failure;
  }
}

TEST(OAuthTokenCommand, ACommandThatHangsIsEndedAtTheDeadline) {
  const auto start = std::chrono::steady_clock::now();
  std::string line, failure;
  // The child of the shell holds the pipe too: the whole process group goes.
  EXPECT_FALSE(oauth::RunTokenCommand("sleep 30 & sleep 30", Deadline::In(300), &line, &failure));
  EXPECT_NE(failure.find("in time"), std::string::npos) << failure;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // A token printed, then lingering: the token does not wait for the exit beyond the deadline.
  EXPECT_FALSE(oauth::RunTokenCommand("echo tok; sleep 30", Deadline::In(300), &line, &failure));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace

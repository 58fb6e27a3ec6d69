// orvnotify demo, as README's first command runs it: it starts orvnotify-demo, which
// delivers one notification through each channel to receivers on loopback (the scripted
// peers among them) and needs no outside server.
// requires: print
// locks: syslog-514
#include <gtest/gtest.h>

#include <string>

#include "support/TestEnv.hpp"

namespace {

TEST(Demo, EveryChannelDelivered) {
  std::string out;
  ASSERT_EQ(orvtest::RunCommand("timeout 120 " + orvtest::CliPath() + " demo 2>&1 </dev/null", &out), 0) << out;
  for (const char* step : {"event", "icq", "msn", "mail", "page", "popup", "print", "trap", "trap3", "inform", "trap2", "web"})
    EXPECT_NE(out.find(std::string("== ") + step + ": delivered\n"), std::string::npos) << step << "\n" << out;
  EXPECT_EQ(out.find("FAILED"), std::string::npos) << out;
  EXPECT_NE(out.find("demo: 12 channel(s), 0 failed\n"), std::string::npos) << out;
}

}  // namespace

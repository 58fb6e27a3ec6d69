// -p FACILITY.LEVEL as logger takes it: names, aliases, numbers, a level alone, and the
// part that is unknown named.
#include "source/notify/eventlog/SyslogPriority.hpp"

#include <gtest/gtest.h>

namespace {

using namespace eventlog;

// Parses priorities from text and writes names back from numbers. The text splits at the dot into
// facility and level; without a dot it is all level and the facility comes back as -1, so "err"
// gives -1 and 3. An alias leads to the same number as the main name: "security" is 4, which
// FacilityName writes as "auth".
TEST(SyslogPriority, NamesAndNumbersParse) {
  struct {
    const char* text;
    int facility;
    int level;
  } cases[] = {{"local3.err", 19, 3},  {"daemon.warning", 3, 4}, {"user.notice", 1, 5}, {"kern.emerg", 0, 0},
               {"authpriv.info", 10, 6}, {"local7.debug", 23, 7}, {"security.panic", 4, 0}, {"mail.error", 2, 3},
               {"cron.warn", 9, 4},     {"err", -1, 3},          {"16.3", 16, 3},        {"7", -1, 7}};
  for (const auto& c : cases) {
    SyslogPriority p;
    std::string error;
    ASSERT_TRUE(ParsePriority(c.text, &p, &error)) << c.text << ": " << error;
    EXPECT_EQ(p.facility, c.facility) << c.text;
    EXPECT_EQ(p.level, c.level) << c.text;
  }
}

// Text with two bad parts reports the facility: "LOCAL3.ERR" names LOCAL3. 24 and 8 are one past
// the highest facility and level.
TEST(SyslogPriority, UnknownPartsAreNamed) {
  struct {
    const char* text;
    const char* error;
  } cases[] = {{"bogus.err", "unknown facility name 'bogus'"}, {"user.loud", "unknown priority name 'loud'"},
               {"24.err", "unknown facility name '24'"},       {"user.8", "unknown priority name '8'"},
               {"", "unknown priority name ''"},               {"user.", "unknown priority name ''"},
               {".err", "unknown facility name ''"},           {"LOCAL3.ERR", "unknown facility name 'LOCAL3'"}};
  for (const auto& c : cases) {
    SyslogPriority p;
    std::string error;
    EXPECT_FALSE(ParsePriority(c.text, &p, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(SyslogPriority, NamesAreWrittenWithoutAliases) {
  EXPECT_EQ(FacilityName(4), "auth");
  EXPECT_EQ(FacilityName(19), "local3");
  EXPECT_EQ(FacilityName(13), "13");
  EXPECT_EQ(LevelName(0), "emerg");
  EXPECT_EQ(LevelName(4), "warning");
  // The number is the facility times 8 plus the level: 19 * 8 + 3.
  EXPECT_EQ(PriValue(19, 3), 155);
}

}  // namespace

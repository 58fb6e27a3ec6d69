// Deadline: unset, pending and spent deadlines, and how they cut a wait.
#include "source/util/net/Deadline.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(Deadline, ZeroOrNegativeGivesNone) {
  for (int ms : {0, -1, -5000}) {
    Deadline d = Deadline::In(ms);
    EXPECT_FALSE(d.IsSet()) << ms;
    EXPECT_FALSE(d.Expired()) << ms;
    EXPECT_EQ(d.Cap(0), 0) << ms;  // no limit stays no limit
    EXPECT_EQ(d.Cap(700), 700) << ms;
    EXPECT_EQ(d.Cap(-1), -1) << ms;
  }
}

TEST(Deadline, PendingDeadlineCutsLongerWaits) {
  Deadline d = Deadline::In(60000);
  ASSERT_TRUE(d.IsSet());
  EXPECT_FALSE(d.Expired());
  EXPECT_GT(d.LeftMs(), 0);
  EXPECT_LE(d.LeftMs(), 60000);
  struct Case {
    int wait;
    bool keeps;  // the wait is shorter than what is left and stays as it is
  };
  for (const Case& c : {Case{0, false}, Case{100, true}, Case{59000, true}, Case{120000, false}}) {
    int capped = d.Cap(c.wait);
    if (c.keeps) {
      EXPECT_EQ(capped, c.wait);
    } else {
      EXPECT_GT(capped, 0) << c.wait;
      EXPECT_LE(capped, 60000) << c.wait;
    }
  }
  EXPECT_EQ(d.Cap(-1), -1);  // an already spent wait stays spent
}

TEST(Deadline, SpentDeadlineMakesEveryWaitSpent) {
  Deadline d = Deadline::In(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(d.Expired());
  EXPECT_EQ(d.LeftMs(), 0);
  for (int wait : {0, 1, 1000}) EXPECT_EQ(d.Cap(wait), -1) << wait;
}

TEST(Deadline, EarlierPicksTheSoonerAndIgnoresUnset) {
  Deadline none, soon = Deadline::In(1000), late = Deadline::In(100000);
  EXPECT_LE(Deadline::Earlier(soon, late).LeftMs(), 1000);
  EXPECT_LE(Deadline::Earlier(late, soon).LeftMs(), 1000);
  EXPECT_LE(Deadline::Earlier(none, soon).LeftMs(), 1000);
  EXPECT_TRUE(Deadline::Earlier(soon, none).IsSet());
  EXPECT_FALSE(Deadline::Earlier(none, none).IsSet());
}

}  // namespace

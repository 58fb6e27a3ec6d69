// Trace log: level clamping, the exact line prefix, standard output and an unwritable file.
#include "frame/DebugTrace.hpp"

#include <gtest/gtest.h>

#include "orvnotify/orvnotify.h"
#include "support/TestEnv.hpp"

namespace {

// The level outlives each call and each test, so the teardown sets it back to 0; otherwise one
// test's tracing would carry over into the next.
class DebugTraceTest : public ::testing::Test {
 protected:
  void TearDown() override { SetDebugOption(nullptr, 0); }
  orvtest::TempDir dir;
};

// Each call returns the level that the call before it stored: 7 is stored as 3, which the second
// call returns; -1 is stored as 0, which the third returns.
TEST_F(DebugTraceTest, LevelIsClampedAndPreviousReturned) {
  SetDebugOption(nullptr, 0);
  EXPECT_EQ(SetDebugOption(dir.File("t.log").c_str(), 7), 0);
  EXPECT_EQ(SetDebugOption(dir.File("t.log").c_str(), -1), 3);
  EXPECT_EQ(SetDebugOption(nullptr, 2), 0);
  EXPECT_EQ(SetDebugOption(nullptr, 0), 2);
}

TEST_F(DebugTraceTest, LinePrefixIsModuleAndLabel) {
  std::string path = dir.File("t.log");
  SetDebugOption(path.c_str(), 3);
  EXPECT_EQ(DebugTrace(1, "Func", "value=%d\n", 42), 1);
  // A message above the current level is dropped, yet the call still returns 1.
  EXPECT_EQ(DebugTrace(4, "Func", "never written\n"), 1);
  // A null label leaves out the whole prefix, so dumps appear as they are.
  EXPECT_EQ(DebugTrace(3, nullptr, "%s\n-----------------------\n", "dump"), 1);
  EXPECT_EQ(orvtest::ReadFile(path), "ORVNotify(Func):value=42\ndump\n-----------------------\n");
}

TEST_F(DebugTraceTest, LevelZeroWritesNothing) {
  std::string path = dir.File("t.log");
  SetDebugOption(path.c_str(), 0);
  DebugTrace(1, "Func", "x\n");
  EXPECT_EQ(orvtest::ReadFile(path), "");
}

TEST_F(DebugTraceTest, EmptyPathGoesToStandardOutput) {
  SetDebugOption("", 3);
  // The capture starts after the option is set, so it holds only what DebugTrace prints.
  testing::internal::CaptureStdout();
  DebugTrace(1, "Out", "to stdout\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ORVNotify(Out):to stdout\n");
}

TEST_F(DebugTraceTest, UnwritableFileSaysSoOnStandardOutput) {
  SetDebugOption(dir.File("missing/dir/t.log").c_str(), 3);
  testing::internal::CaptureStdout();
  // Here 0 reports the failed write. The notice replaces the message and is repeated for every
  // call.
  EXPECT_EQ(DebugTrace(1, "Func", "lost\n"), 0);
  EXPECT_EQ(DebugTrace(1, "Func", "lost again\n"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ORVNotify: Can't write to log file!\nORVNotify: Can't write to log file!\n");
}

}  // namespace

// SMTP data transparency: a table of texts, and a new message after Restart.
#include "source/notify/mail/SMTPDotStuffing.hpp"

#include <gtest/gtest.h>

namespace {

// Feeds the same table to the whole-text function and to the stateful stuffer in two blocks: a dot
// that starts a line is doubled, wherever the blocks are cut.
const std::pair<const char*, const char*> kCases[] = {
    {"", ""},
    {"plain\r\n", "plain\r\n"},
    {".", ".."},
    {".top\r\nmiddle\r\n.\r\n..two", "..top\r\nmiddle\r\n..\r\n...two"},
    {"a.b\r\n a.\r\n", "a.b\r\n a.\r\n"},
    {"\n.\n.", "\n..\n.."},
    {"x\r.y", "x\r.y"},  // only a line feed starts a line
};

TEST(SMTPDotStuffing, WholeTexts) {
  for (const auto& c : kCases) EXPECT_EQ(DotStuffed(c.first), c.second) << c.first;
}

TEST(SMTPDotStuffing, BlocksSplitAnywhereStuffLikeSingleBytes) {
  for (const auto& c : kCases) {
    const std::string text = c.first;
    // The range includes both ends, so an empty first or second block is covered too.
    for (size_t split = 0; split <= text.size(); ++split) {
      CSMTPDotStuffer stuffer;
      std::string out;
      stuffer.Put(text.data(), split, &out);
      stuffer.Put(text.data() + split, text.size() - split, &out);
      EXPECT_EQ(out, c.second) << text << " split at " << split;
    }
  }
}

TEST(SMTPDotStuffing, RestartBeginsANewMessage) {
  CSMTPDotStuffer stuffer;
  std::string out;
  // The "x" leaves the stuffer inside a line; without Restart the dot would go out single.
  stuffer.Put('x', &out);
  stuffer.Restart();
  stuffer.Put('.', &out);
  EXPECT_EQ(out, "x..");
}

}  // namespace

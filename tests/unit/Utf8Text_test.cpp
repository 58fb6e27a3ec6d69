#include "source/util/text/Utf8Text.hpp"

#include <gtest/gtest.h>

namespace {

using utf8::Unit;

TEST(Utf8Text, IllFormedSequencesBecomeOneReplacementEach) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xF0\x9F\x94\xA5", "\xF0\x9F\x94\xA5"},
      {"a\xFFz", "a" + r + "z"},
      {"\xC0\xAF", r + r},                  // overlong "/"
      {"\xED\xA0\x80", r + r + r},          // a surrogate: E0-ED rule leaves ED then two strays
      {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
      {"\xE2\x82", r},                      // cut short at the end: one maximal subpart
      {"\xE2\x82z", r + "z"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8::WellFormed(c.in), c.out) << c.in;
}

TEST(Utf8Text, CountsCodePointsOrUtf16Units) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x94\xA5";  // a, e-acute, euro, fire
  EXPECT_EQ(utf8::Count(text, Unit::kCodePoints), 4u);
  EXPECT_EQ(utf8::Count(text, Unit::kUtf16), 5u);
}

TEST(Utf8Text, CutEndsOnACharacterWithTheMark) {
  struct Case {
    std::string in;
    size_t limit;
    Unit unit;
    std::string out;
  };
  const std::string mark = utf8::kCutMark;
  const std::string fire = "\xF0\x9F\x94\xA5";
  const Case cases[] = {
      {"abcdef", 6, Unit::kCodePoints, "abcdef"},
      {"abcdefg", 6, Unit::kCodePoints, "abcde" + mark},
      {fire + fire + fire, 3, Unit::kCodePoints, fire + fire + fire},
      {fire + fire + fire, 5, Unit::kUtf16, fire + fire + mark},
      // One unit left for a character of two: it goes whole, never as half a pair.
      {fire + fire + fire, 4, Unit::kUtf16, fire + mark},
      {fire, 1, Unit::kUtf16, mark},
      {"abc", 0, Unit::kCodePoints, ""},
  };
  for (const Case& c : cases) {
    const std::string cut = utf8::Cut(c.in, c.limit, c.unit);
    EXPECT_EQ(cut, c.out) << c.in << " " << c.limit;
    EXPECT_LE(utf8::Count(cut, c.unit), c.limit);
  }
}

}  // namespace

// Page geometry of printed tables.
#include "source/notify/print/PrintLayout.hpp"

#include <gtest/gtest.h>

#include <climits>

namespace pl = printlayout;

// The height of 6600 gives the unit, bands and footer, the width of 4800 the table width.
// Fractions are dropped: 6600 / 840 is 7.86 and gives 7, and 6600 / 80 is 82.5 and gives 82. The
// second argument of HeaderBandHeight is a page index from zero, so only index 0 gets the tall
// band.
TEST(PrintLayout, DeviceOf6600By4800) {
  EXPECT_EQ(pl::Unit(6600), 7);
  EXPECT_EQ(pl::TableWidth(4800), 4672);
  EXPECT_EQ(pl::HeaderBandHeight(6600, 0), 660);
  EXPECT_EQ(pl::HeaderBandHeight(6600, 1), 82);
  EXPECT_EQ(pl::HeaderBandHeight(6600, 7), 82);
  EXPECT_EQ(pl::FooterHeight(6600, true), 165);
  EXPECT_EQ(pl::FooterHeight(6600, false), 0);
}

// The widths add up to the area less one pixel. For weights 1 and 2 on 7 pixels the first column
// gets 7 / 3 = 2 and the last gets 7 - 1 - 2 = 4, so rounding losses land in the last column.
TEST(PrintLayout, ColumnWidthsAreProportionalAndTheLastTakesTheRest) {
  struct Case {
    std::vector<unsigned long> weights;
    int area;
    std::vector<int> widths;
  } cases[] = {
      {{1, 1, 2}, 1000, {250, 250, 499}},
      {{1}, 1000, {999}},
      {{3, 3, 3}, 100, {33, 33, 33}},
      {{1, 2}, 7, {2, 4}},
      // Weights near the top of unsigned long neither overflow nor go negative.
      {{ULONG_MAX, ULONG_MAX}, 1000, {500, 499}},
  };
  for (const Case& c : cases) EXPECT_EQ(pl::ColumnWidths(c.weights, c.area), c.widths);
}

// The sample has one character more than the digits of rows + 1. Thus 8 rows give 9 and two
// characters, while 9 rows give 10 and three.
TEST(PrintLayout, IndexColumnSampleGrowsWithTheRowCount) {
  struct Case {
    size_t rows;
    const char* text;
  } cases[] = {{1, "88"}, {8, "88"}, {9, "888"}, {98, "888"}, {99, "8888"}, {998, "8888"}, {999, "88888"}};
  for (const Case& c : cases) EXPECT_EQ(pl::IndexSampleText(c.rows), c.text) << c.rows;
}

TEST(PrintLayout, MarginIsForcedToZeroWhenColumnsWouldNotFit) {
  // Starting with true shows that Margin also clears the flag when the margin fits.
  bool forced = true;
  // Ten units of 7 make 70 pixels. In the formula used below, k is 1 without an index column and 2
  // with one, so this case leaves 4672 - 140 - 4·21 = 4448 pixels.
  EXPECT_EQ(pl::Margin(10, 7, 4672, 3, false, &forced), 70);
  EXPECT_FALSE(forced);
  // A margin of 50 with 40 columns on a narrow page (u 7, W 900).
  EXPECT_EQ(pl::Margin(50, 7, 900, 40, false, &forced), 0);
  EXPECT_TRUE(forced);
  // The index column counts as one more column: W − 2m − (k + N)·3u = 1 just fits.
  EXPECT_EQ(pl::Margin(1, 1, 2 + 1 + 3 * 3, 1, true, &forced), 1);
  EXPECT_FALSE(forced);
  EXPECT_EQ(pl::Margin(1, 1, 2 + 0 + 3 * 3, 1, true, &forced), 0);
  EXPECT_TRUE(forced);
  // A margin set through the class interface is not clamped and must not overflow.
  EXPECT_EQ(pl::Margin(ULONG_MAX, 7, 4672, 1, false, &forced), 0);
  EXPECT_TRUE(forced);
}

// The height is size times unit times scale with the sign kept, and its amount is limited to the
// page height. The INT_MIN and INT_MAX cases would overflow an int if multiplied before the limit
// is applied. LineUnit adds two units to the amount: 70 + 14 = 84.
TEST(PrintLayout, FontHeightsAndLineUnits) {
  EXPECT_EQ(pl::FontHeight(-10, 7, 1, 6600), -70);
  EXPECT_EQ(pl::FontHeight(-10, 7, 2, 6600), -140);
  EXPECT_EQ(pl::FontHeight(12, 7, 1, 6600), 84);
  EXPECT_EQ(pl::FontHeight(INT_MIN, 7, 2, 6600), -6600);
  EXPECT_EQ(pl::FontHeight(INT_MAX, 7, 2, 6600), 6600);
  EXPECT_EQ(pl::LineUnit(-70, 7), 84);
  EXPECT_EQ(pl::LineUnit(84, 7), 98);
}

// Text up to one line unit takes exactly one line. Above that the height is (text / line + 1)
// lines, so 168, an exact multiple of 84, takes three lines, 252. Data cells then get 2u = 14
// more, title cells do not.
TEST(PrintLayout, CellHeightsRoundUpToWholeLines) {
  struct Case {
    int text, line, u, title, data;
  } cases[] = {
      {0, 84, 7, 84, 84},      {84, 84, 7, 84, 84},     {85, 84, 7, 168, 182},
      {164, 84, 7, 168, 182},  {168, 84, 7, 252, 266},  {246, 84, 7, 252, 266},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pl::TitleCellHeight(c.text, c.line), c.title) << c.text;
    EXPECT_EQ(pl::DataCellHeight(c.text, c.line, c.u), c.data) << c.text;
  }
}

// From 7 to 243 there are 236 pixels, room for five characters of 42, so the right side moves to
// 217. Less than one character leaves an empty width, and a character width of 0 keeps the right
// side, which avoids a division by zero.
TEST(PrintLayout, TextRightSnapsToWholeCharacters) {
  EXPECT_EQ(pl::SnapTextRight(7, 243, 42), 7 + 5 * 42);
  EXPECT_EQ(pl::SnapTextRight(7, 7 + 84, 42), 7 + 84);
  EXPECT_EQ(pl::SnapTextRight(7, 30, 42), 7);
  EXPECT_EQ(pl::SnapTextRight(7, 243, 0), 243);
}

TEST(PrintLayout, TimeStampCarriesTheStandardOffset) {
  std::tm t{};
  // In std::tm years count from 1900 and months from 0, so 2 is March. The weekday is given by
  // hand because nothing here normalises the structure.
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 14;
  t.tm_min = 3;
  t.tm_sec = 9;
  t.tm_wday = 2;
  struct Case {
    // Minutes count positive to the west, so the sign turns round in the text: 210 becomes -0330
    // and -345 becomes +0545.
    long minutesWest;
    const char* text;
  } cases[] = {
      {-480, "Tue, 05 Mar 2024 14:03:09 +0800"},
      {0, "Tue, 05 Mar 2024 14:03:09 +0000"},
      {300, "Tue, 05 Mar 2024 14:03:09 -0500"},
      {210, "Tue, 05 Mar 2024 14:03:09 -0330"},
      {-345, "Tue, 05 Mar 2024 14:03:09 +0545"},
  };
  for (const Case& c : cases) EXPECT_EQ(pl::TimeStamp(t, c.minutesWest), c.text);
}

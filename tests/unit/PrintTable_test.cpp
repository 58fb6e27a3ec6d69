// Table layout on a recording surface: fixed-pitch text (10 px a character, lines of the
// font's |height|), so every position and page feed can be worked out by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "orvnotify/orvnotify.h"
#include "source/notify/print/PrintJobImpl.hpp"
#include "source/platform/PrintSurface.hpp"
#include "support/TestEnv.hpp"

namespace {

// One recorded DrawText call, together with the font selected and the page open at that moment,
// since both may have changed by the time a test looks.
struct Text {
  std::string text;
  PrintRect rect;
  unsigned flags;
  PrintFontSpec font;
  int page;
};

// Stands in for a real surface in PrintDocument: it answers measurements by plain arithmetic,
// stores what is drawn, and fails at a chosen step when one of the public switches is set.
class RecordingSurface : public PrintSurface {
 public:
  RecordingSurface(int hr, int vr) : m_hr(hr), m_vr(vr) {}
  int PrintableWidth() const override { return m_hr; }
  int PrintableHeight() const override { return m_vr; }
  bool SelectFont(const PrintFontSpec& font) override {
    // A refused font leaves m_font as it was, so later measurements still use the previous height.
    if (failFonts) return false;
    m_font = font;
    return true;
  }
  void SelectFramePen(int width, bool visible) override {
    penWidth = width;
    penVisible = visible;
  }
  int TextWidth(const std::string& text) override { return 10 * static_cast<int>(text.size()); }
  int WrappedTextHeight(const std::string& text, int width) override {
    // The lower limit of 1 avoids a division by zero for widths under 10 pixels.
    int perLine = std::max(1, width / 10);
    // Rounds up without regard to word breaks: 300 characters at 225 a line give (300 + 224) / 225
    // = 2 lines. An empty text still counts as one line.
    int lines = std::max<int>(1, (static_cast<int>(text.size()) + perLine - 1) / perLine);
    // Font heights are negative in most of these tests, so the amount is used: two lines at -70
    // make 140.
    return lines * std::abs(m_font.height);
  }
  int AverageCharWidth() override { return 10; }
  void DrawText(const std::string& text, const PrintRect& rect, unsigned flags, const PrintRect&) override {
    texts.push_back({text, rect, flags, m_font, pages});
  }
  void DrawRectangle(const PrintRect& r) override { rectangles.push_back(r); }
  void MoveTo(int x, int y) override { m_x = x, m_y = y; }
  void LineTo(int x, int y) override {
    // A PrintRect serves as a plain segment here, so its left may equal its right, or its top its
    // bottom. The pen then moves on to the end point, which lets calls be chained.
    lines.push_back({m_x, m_y, x, y});
    m_x = x, m_y = y;
  }
  int StartDocument(const std::string& name) override {
    documentName = name;
    return failStartDoc ? 0 : 1;
  }
  bool StartPage() override {
    // The page is counted before success is decided. With failStartPageAfter at 0 the first page
    // fails, with 1 the second.
    ++pages;
    return pages <= failStartPageAfter;
  }
  bool EndPage() override { return !failEndPage; }
  bool EndDocument() override {
    ended = true;
    return !failEndDoc;
  }
  // A fixed number that the failure tests look for in the trace as errno=1286.
  int LastError() const override { return 1286; }

  // Returns the first match in drawing order; page -1 accepts any page. The pointer leads into
  // texts and stays valid only while nothing more is drawn.
  const Text* Find(const std::string& text, int page = -1) const {
    for (const Text& t : texts)
      if (t.text == text && (page < 0 || t.page == page)) return &t;
    return nullptr;
  }

  bool failFonts = false, failStartDoc = false, failEndPage = false, failEndDoc = false;
  int failStartPageAfter = 1 << 30;
  int penWidth = 0;
  bool penVisible = false;
  int pages = 0;
  bool ended = false;
  std::string documentName;
  std::vector<Text> texts;
  std::vector<PrintRect> rectangles;
  std::vector<PrintRect> lines;  // from (left, top) to (right, bottom)

 private:
  int m_hr, m_vr;
  PrintFontSpec m_font;
  int m_x = 0, m_y = 0;
};

// u 7, W 4672, bands 660 and 82, footer 165; base font -70, line unit 84.
constexpr int kHR = 4800, kVR = 6600;

// The limit of 1000 rows keeps AddRow from starting a print of its own, which would fail for want
// of a queue name and empty the buffer. The time stamp is switched off because its text depends on
// the clock.
CPrintJobImpl ThreeColumnJob() {
  CPrintJobImpl job;
  job.AddColumn("Time", 1);
  job.AddColumn("Host", 1);
  job.AddColumn("Message", 2);
  job.SetRowNum(1000);
  job.SetPrintTime(0);
  return job;
}

// Each row gets a label r1, r2 and so on in the first column, by which the tests find its page and
// position. The numbering starts again at r1 with each call.
void AddRows(CPrintJobImpl& job, int count, const std::string& text = "x") {
  for (int i = 0; i < count; ++i) {
    std::string id = "r" + std::to_string(i + 1);
    const char* v[] = {id.c_str(), "h", text.c_str()};
    ASSERT_EQ(job.AddRow(v, 3), 0);
  }
}

// Sends the trace to a file for the life of the object. It has to be created before the print
// whose messages are wanted. The destructor body runs before m_dir is destroyed, so tracing stops
// while the directory object still exists.
class TraceFile {
 public:
  TraceFile() { SetDebugOption(m_dir.File("trace.log").c_str(), 3); }
  ~TraceFile() { SetDebugOption(nullptr, 0); }
  std::string Text() const { return orvtest::ReadFile(m_dir.File("trace.log")); }

 private:
  orvtest::TempDir m_dir;
};

}  // namespace

TEST(PrintTable, FirstPageGeometry) {
  CPrintJobImpl job = ThreeColumnJob();
  job.SetTitle("Alarms");
  AddRows(job, 1);
  RecordingSurface s(kHR, kVR);
  ASSERT_EQ(job.PrintDocument(s), 0);
  EXPECT_EQ(s.documentName, "Alarms");
  EXPECT_EQ(s.pages, 1);
  EXPECT_TRUE(s.ended);
  EXPECT_EQ(s.penWidth, 3);
  // The default margin of 10 units of 7 pixels.
  EXPECT_EQ(job.LeftEdge(), 70);
  // Header rectangle on the first page: (m, 0) to (m + CW − 1, 660), CW = 4672 − 140.
  ASSERT_EQ(s.rectangles.size(), 1u);
  EXPECT_EQ(s.rectangles[0].left, 70);
  EXPECT_EQ(s.rectangles[0].right, 70 + 4532 - 1);
  EXPECT_EQ(s.rectangles[0].bottom, 660);
  // Title: double height, bold, centred in the band less one pixel top-left.
  const Text* title = s.Find("Alarms");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->font.height, -140);
  EXPECT_EQ(title->font.weight, 700);
  EXPECT_EQ(title->font.face, "Courier New");
  EXPECT_EQ(title->rect.left, 71);
  EXPECT_EQ(title->rect.top, 1);
  EXPECT_EQ(title->flags, kTextCenter | kTextVCenter | kTextSingleLine | kTextEndEllipsis);
  // Column titles at y 660, widths 1:1:2 of A = 4532 (1133, 1133, 2265), bold, height L.
  const Text* host = s.Find("Host");
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->font.weight, 700);
  // The left edge, the width of the Time column before it, and the inset of one unit that texts
  // keep from their cell.
  EXPECT_EQ(host->rect.left, 70 + 1133 + 7);
  EXPECT_EQ(host->rect.top, 660 + 7);
  EXPECT_EQ(host->rect.bottom, 660 + 84 - 7);
  // Right side snapped to whole characters of 10 px: 1133 − 14 = 1119 → 1110.
  EXPECT_EQ(host->rect.right - host->rect.left, 1110);
  // The row below the titles, in the base font.
  const Text* value = s.Find("h");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->font.weight, 500);
  EXPECT_EQ(value->font.height, -70);
  EXPECT_EQ(value->rect.top, 660 + 84 + 7);
  EXPECT_EQ(value->flags, kTextLeft | kTextWordBreak | kTextEndEllipsis);
  // The page number, centred on the bottom line of the footer (VR − 165) inset by u.
  const Text* number = s.Find("1", 1);
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->rect.top, 6600 - 165 + 7);
  EXPECT_EQ(number->rect.bottom, 6600 - 7);
  EXPECT_EQ(number->flags, kTextCenter | kTextBottom | kTextSingleLine);
}

TEST(PrintTable, CellFramesHaveNoTopLineAndOnlyTheFirstCellALeftLine) {
  CPrintJobImpl job = ThreeColumnJob();
  AddRows(job, 1);
  RecordingSurface s(kHR, kVR);
  ASSERT_EQ(job.PrintDocument(s), 0);
  // Title row: 3 cells (2 + 2 + 3 segments), data row the same.
  ASSERT_EQ(s.lines.size(), 14u);
  // The first line drawn is the right side of the first title cell, at the left edge plus that
  // column's width of 1133.
  const PrintRect& right = s.lines[0];
  EXPECT_EQ(right.left, 70 + 1133);
  EXPECT_EQ(right.top, 660);
  EXPECT_EQ(right.bottom, 660 + 84);
  // The title row starts where the header rectangle ends, at 660, so the bottom of that rectangle
  // already closes the row at the top.
  for (const PrintRect& l : s.lines) EXPECT_FALSE(l.top == l.bottom && l.top == 660) << "a top line at 660";
  int leftLines = 0;
  for (const PrintRect& l : s.lines)
    if (l.left == 70 && l.right == 70) ++leftLines;
  // One left line belongs to the title row and one to the data row; the other cells share the
  // right line of their neighbour.
  EXPECT_EQ(leftLines, 2);
}

TEST(PrintTable, RowsThatDoNotFitFeedAPageAndLaterPagesHaveTheSmallBand) {
  TraceFile trace;
  CPrintJobImpl job = ThreeColumnJob();
  job.SetTitle("Feeds");
  // Rows of one line (84) from y 744; the page bottom is 6435: 67 rows fit on page 1
  // (744 + 68·84 = 6456 ≥ 6435), 74 on later pages (82 + 84 + 75·84 ≥ 6435).
  AddRows(job, 67 + 74 + 1);
  // The 142 rows fill page 1 with 67 and page 2 with 74, which leaves exactly one for page 3. One
  // row more or less on a page would move a label checked below.
  RecordingSurface s(kHR, kVR);
  ASSERT_EQ(job.PrintDocument(s), 0);
  EXPECT_EQ(s.pages, 3);
  EXPECT_EQ(s.Find("r67")->page, 1);
  EXPECT_EQ(s.Find("r68")->page, 2);
  EXPECT_EQ(s.Find("r141")->page, 2);
  EXPECT_EQ(s.Find("r142")->page, 3);
  // Later pages: the title in the base font on the bottom line of the 82 px band.
  const Text* later = s.Find("Feeds", 2);
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->font.height, -70);
  EXPECT_EQ(later->rect.bottom, 82 - 7);
  EXPECT_EQ(later->flags, kTextLeft | kTextBottom | kTextSingleLine | kTextEndEllipsis);
  // Below the small band of 82 pixels come the column titles again, 84 pixels high, and only then
  // the first row of the page.
  EXPECT_EQ(s.Find("r68")->rect.top, 82 + 84 + 7);
  EXPECT_EQ(s.rectangles.size(), 1u);  // the header rectangle is on the first page only
  std::string t = trace.Text();
  EXPECT_NE(t.find("ORVNotify(CPrintJobImpl::PrintNotify):Start to print page 3\n"), std::string::npos) << t;
  EXPECT_NE(t.find("The left space is not enough for current row, feed a page\n"), std::string::npos);
  EXPECT_NE(t.find("ORVNotify(CPrintJobImpl::PrintColTitle):Max Height of Column Title=84\n"), std::string::npos);
}

TEST(PrintTable, WrappedCellsRoundUpToWholeLines) {
  CPrintJobImpl job = ThreeColumnJob();
  // Message column 2265 px less 2u: 225 characters a line; 300 characters take 2 lines
  // (T 140): (140 / 84 + 1) · 84 + 14 = 182.
  AddRows(job, 2, std::string(300, 'w'));
  RecordingSurface s(kHR, kVR);
  ASSERT_EQ(job.PrintDocument(s), 0);
  // Both rows have the same inset, so the distance between their texts is the full height of the
  // first row.
  EXPECT_EQ(s.Find("r2")->rect.top - s.Find("r1")->rect.top, 182);
}

TEST(PrintTable, ARowTallerThanAPageIsPrintedAloneAndCut) {
  TraceFile trace;
  CPrintJobImpl job = ThreeColumnJob();
  job.SetFont("Courier New", static_cast<unsigned long>(-40));  // lines of 280, L 294
  AddRows(job, 1);
  // The text is exactly as long as the longest value the job keeps, so it is not cut. Its 37 lines
  // of 280 are 10360 pixels, which gives (10360 / 294 + 1) · 294 + 14 = 10598, more than a page
  // holds.
  AddRows(job, 1, std::string(8192, 'w'));  // 37 lines of 225 characters: 10598 px
  RecordingSurface s(kHR, kVR);
  ASSERT_EQ(job.PrintDocument(s), 0);
  EXPECT_EQ(s.pages, 2);
  // On page 2 it starts below the titles (82 + 294) and ends at the page bottom.
  const PrintRect& last = s.lines.back();
  EXPECT_EQ(last.bottom, 6600 - 165);
  EXPECT_NE(trace.Text().find("A row Exceeds one page, print it anyway\n"), std::string::npos);
}

TEST(PrintTable, WithoutPageNumbersRowsReachTheLastLine) {
  CPrintJobImpl job = ThreeColumnJob();
  // The page number is what claims the footer. Without it row 69 ends at 744 + 69·84 = 6540, still
  // inside the page, while row 70 would end at 6624.
  job.SetPrintPageNum(0);
  // Without a footer the bottom is 6600: 69 rows fit on page 1 (744 + 70·84 ≥ 6600).
  AddRows(job, 70);
  RecordingSurface s(kHR, kVR);
  ASSERT_EQ(job.PrintDocument(s), 0);
  EXPECT_EQ(s.Find("r69")->page, 1);
  EXPECT_EQ(s.Find("r70")->page, 2);
  EXPECT_EQ(s.Find("1"), nullptr);  // and no page number
}

TEST(PrintTable, TheIndexColumnIsAsWideAsItsSampleText) {
  struct Case {
    int rows;
    int width;  // 10 px a character
  } cases[] = {{8, 20}, {9, 30}, {98, 30}, {99, 40}};
  for (const Case& c : cases) {
    CPrintJobImpl job = ThreeColumnJob();
    job.SetPrintIndex(1);
    AddRows(job, c.rows);
    RecordingSurface s(kHR, 660000);  // one page for all
    ASSERT_EQ(job.PrintDocument(s), 0);
    // The Time column follows directly on the index column, so the place of its title shows how
    // wide the index column is.
    const Text* time = s.Find("Time");
    ASSERT_NE(time, nullptr);
    // At this height a unit is 660000 / 840 = 785 pixels, and a margin of ten units does not fit
    // the table width. The edge is therefore read from the job instead of being taken as ten
    // units.
    EXPECT_EQ(time->rect.left, job.LeftEdge() + c.width + s.PrintableHeight() / 840) << c.rows;
  }
}

TEST(PrintTable, TheTimeStampSitsRightOnTheBottomLine) {
  CPrintJobImpl job = ThreeColumnJob();
  job.SetPrintTime(1);
  AddRows(job, 1);
  RecordingSurface s(kHR, kVR);
  ASSERT_EQ(job.PrintDocument(s), 0);
  const Text* stamp = nullptr;
  // The text changes with the clock, so the stamp is found by its combination of flags. For the
  // same reason only its length is compared at the end, which works because each field has a fixed
  // width.
  for (const Text& t : s.texts)
    if (t.flags == (kTextRight | kTextBottom | kTextSingleLine)) stamp = &t;
  ASSERT_NE(stamp, nullptr);
  EXPECT_EQ(stamp->rect.bottom, 660 - 7);
  EXPECT_EQ(stamp->rect.right, 70 + 4532 - 7);
  EXPECT_EQ(stamp->font.height, -70);
  EXPECT_EQ(stamp->text.size(), std::string("Tue, 05 Mar 2024 14:03:09 +0800").size());
}

TEST(PrintTable, MarginTooLargeIsForcedToZero) {
  TraceFile trace;
  CPrintJobImpl job;
  for (int i = 0; i < 40; ++i) job.AddColumn("c", 1);
  job.SetMargin(50);
  std::vector<const char*> v(40, "v");
  job.AddRow(v.data(), 40);
  // The margin takes 2·50·7 = 700 pixels. The 40 columns need 41 shares of 3·7 = 21, or 861, so
  // the remainder is 934 - 700 - 861 = -627.
  RecordingSurface s(960, 6600);  // W 934: 934 − 700 − 41·21 < 1
  ASSERT_EQ(job.PrintDocument(s), 0);
  EXPECT_EQ(job.LeftEdge(), 0);
  EXPECT_NE(trace.Text().find("ORVNotify(CPrintJobImpl::PrintNotify):Margin is too large,Forced to 0\n"),
            std::string::npos);
}

TEST(PrintTable, AFontThatCannotBeMadeFallsBackToCourierNew) {
  TraceFile trace;
  CPrintJobImpl job = ThreeColumnJob();
  job.SetFont("No Such Face", static_cast<unsigned long>(-10));
  AddRows(job, 1);
  RecordingSurface s(kHR, kVR);
  // The surface refuses whatever face it is asked for, the default included, and the print must
  // still succeed. The fallback also shows in the job itself, whose FaceName() changes.
  s.failFonts = true;
  ASSERT_EQ(job.PrintDocument(s), 0);
  EXPECT_EQ(job.FaceName(), "Courier New");
  EXPECT_NE(trace.Text().find("Fail to create font,use default instead\n"), std::string::npos);
}

TEST(PrintTable, SpoolerFailuresGiveMinus1000028) {
  TraceFile trace;
  // Each case switches on one failure. All of them must give the same result code, so the trace
  // text is what tells the steps apart.
  struct Case {
    bool startDoc, endPage, endDoc;
    int startPageAfter;
    const char* trace;
  } cases[] = {
      {true, false, false, 1 << 30, "StartDoc failed, errno=1286\n"},
      {false, false, false, 0, "StartPage 1 failed, errno=1286\n"},
      {false, false, false, 1, "StartPage 2 failed, errno=1286\n"},
      {false, true, false, 1 << 30, "EndPage failed\n"},
      {false, false, true, 1 << 30, "EndDoc failed, errno=1286\n"},
  };
  for (const Case& c : cases) {
    CPrintJobImpl job = ThreeColumnJob();
    // Page 1 holds 67 rows, so 100 rows make sure that StartPage is called a second time, which
    // the case that fails on page 2 depends on.
    AddRows(job, 100);  // two pages
    RecordingSurface s(kHR, kVR);
    s.failStartDoc = c.startDoc;
    s.failEndPage = c.endPage;
    s.failEndDoc = c.endDoc;
    s.failStartPageAfter = c.startPageAfter;
    EXPECT_EQ(job.PrintDocument(s), ORV_PRINT_SPOOLER_REFUSED) << c.trace;
    // The trace object outlives the loop, so the file may also hold messages of earlier cases. The
    // expected texts all differ, which keeps one case from passing on the message of another.
    EXPECT_NE(trace.Text().find(c.trace), std::string::npos) << c.trace;
  }
}

TEST(PrintTable, NoFramesWithoutTheFrameFlagOrInAKoreanLocale) {
  {
    CPrintJobImpl job = ThreeColumnJob();
    job.SetPrintFrame(0);
    AddRows(job, 1);
    RecordingSurface s(kHR, kVR);
    ASSERT_EQ(job.PrintDocument(s), 0);
    EXPECT_TRUE(s.lines.empty());
    EXPECT_TRUE(s.rectangles.empty());
  }
  const char* saved = std::getenv("LC_ALL");
  // The value is copied before the loop calls setenv, which may invalidate the pointer from
  // getenv. Afterwards saved serves only to tell whether the variable was set.
  std::string keep = saved ? saved : "";
  // The last name starts with the letters ko but is a different language, so a test of the first
  // two letters alone would be wrong. Korean is ko by itself or followed by an underscore.
  for (const char* lang : {"ko_KR.UTF-8", "ko", "en_US.UTF-8", "kok_IN"}) {
    setenv("LC_ALL", lang, 1);
    CPrintJobImpl job = ThreeColumnJob();
    AddRows(job, 1);
    RecordingSurface s(kHR, kVR);
    ASSERT_EQ(job.PrintDocument(s), 0);
    bool korean = std::string(lang).rfind("ko_", 0) == 0 || std::string(lang) == "ko";
    // The locale is judged by the visibility of the pen, since that is what SelectFramePen is
    // told; the recording surface stores lines whether the pen is visible or not.
    EXPECT_EQ(s.penVisible, !korean) << lang;
  }
  if (saved) setenv("LC_ALL", keep.c_str(), 1); else unsetenv("LC_ALL");
}

// The cairo/pango surface and the directory spooler: real drawing into PDF files.
// requires: print
// link: orvnotify_print_objs
#include "modules/print/PrintSurfaceCairo.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

#include "orvnotify/CPrintJob.hpp"
#include "orvnotify/orvnotify.h"
#include "support/TestEnv.hpp"

namespace {

// GoogleTest builds a new fixture object for each test, so each one gets its own temporary
// directory with the empty queues q and second. The variable is set in SetUp because the spooler
// finds its queues through it.
class PrintSurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::mkdir(m_dir.File("q").c_str(), 0755);
    ::mkdir(m_dir.File("second").c_str(), 0755);
    setenv("ORVNOTIFY_PRINT_DIRECTORY", m_dir.Path().c_str(), 1);
  }
  void TearDown() override { unsetenv("ORVNOTIFY_PRINT_DIRECTORY"); }

  // Full paths are returned so that the tests can read the files directly. Skipping names with a
  // leading dot leaves out the two directory entries "." and ".." as well as hidden files.
  std::vector<std::string> Files(const std::string& queue) {
    std::vector<std::string> files;
    if (DIR* d = opendir(m_dir.File(queue).c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') files.push_back(m_dir.File(queue) + "/" + e->d_name);
      closedir(d);
    }
    return files;
  }

  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  orvtest::TempDir m_dir;
};

}  // namespace

TEST_F(PrintSurfaceTest, QueuesAreTheSubdirectories) {
  char buffer[64];
  unsigned long count = 0;
  // Success is 1 here, unlike the job's methods, where it is 0.
  ASSERT_EQ(OrvEnumPrinter(buffer, sizeof buffer, &count), 1);
  EXPECT_EQ(count, 2u);
  // The explicit length keeps the inner zeros in the comparison: two bytes for q and seven for
  // second. One more zero at index 9 ends the list.
  EXPECT_EQ(std::string(buffer, 9), std::string("q\0second\0", 9));
  EXPECT_EQ(buffer[9], '\0');
}

TEST_F(PrintSurfaceTest, APrintBecomesOneCompletePdf) {
  CPrintJob job("q");
  ASSERT_EQ(job.AddColumn("Host", 1), 0);
  ASSERT_EQ(job.AddColumn("Text", 3), 0);
  // The single byte e9 is not valid UTF-8, while c3 a9 is. Both stand in one string, so the
  // surface has to cope with a mixture and still produce the page.
  const char* a[] = {"alpha", "caf\xe9 in Latin-1 and caf\xc3\xa9 in UTF-8"};
  const char* b[] = {"beta", "second row"};
  ASSERT_EQ(job.AddRow(a, 2), 0);
  ASSERT_EQ(job.AddRow(b, 2), 0);
  ASSERT_EQ(job.FlushOutToPrinter(), 0);
  std::vector<std::string> files = Files("q");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].substr(files[0].size() - 4), ".pdf");
  std::string pdf = orvtest::ReadFile(files[0]);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
  // The character after Page matters: without it the search would also count the /Type /Pages node
  // of the page tree.
  EXPECT_EQ(Count(pdf, "/Type /Page\n") + Count(pdf, "/Type /Page "), 1u);
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 595.27"), std::string::npos);  // A4
}

// The names "." and ".." do exist as directories, so a mere check for existence would accept them.
// The result of AddRow is left aside because the flush makes the print.
TEST_F(PrintSurfaceTest, NamesThatAreNoQueueGiveNoDevice) {
  for (const char* name : {"nope", "..", ".", "../q", "q/x"}) {
    CPrintJob job(name);
    ASSERT_EQ(job.AddColumn("A", 1), 0);
    const char* v[] = {"x"};
    job.AddRow(v, 1);
    EXPECT_EQ(job.FlushOutToPrinter(), -1000002) << name;
  }
  EXPECT_TRUE(Files("q").empty());
}

// A4 at 600 dpi gives 210 / 25.4 · 600 = 4960.6 and 297 / 25.4 · 600 = 7015.7, both cut to whole
// pixels. The unit is then 7015 / 840 = 8, which makes the line limit below 80 + 16 = 96.
TEST_F(PrintSurfaceTest, MeasuresTextAt600Dpi) {
  std::unique_ptr<PrintSurface> s = OpenPrintSurface("q");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->PrintableWidth(), 4960);  // 210 mm
  EXPECT_EQ(s->PrintableHeight(), 7015);  // 297 mm
  ASSERT_TRUE(s->SelectFont({"Courier New", -80, 500}));
  int average = s->AverageCharWidth();
  EXPECT_GT(average, 30);
  EXPECT_LT(average, 80);
  EXPECT_NEAR(s->TextWidth("8888"), 4 * average, 4);
  int one = s->WrappedTextHeight("short", 2000);
  EXPECT_GE(one, 80);
  EXPECT_LE(one, 96);  // fits the line unit |h| + 2u
  // A word longer than the line is broken between characters.
  int broken = s->WrappedTextHeight(std::string(100, 'w'), 10 * average + 1);
  EXPECT_GE(broken, 10 * one);
  EXPECT_LE(broken, 11 * one);
  // Five characters a line hold "words" but not "two words", so the break falls at the space and
  // gives two lines.
  EXPECT_EQ(s->WrappedTextHeight("two words", 5 * average + 1), 2 * one);
  // A positive height is the cell height (ascent + descent).
  ASSERT_TRUE(s->SelectFont({"Courier New", 80, 700}));
  // With ascent and descent both inside the 80 pixels the glyphs come out no wider than with -80,
  // where 80 is the character height alone.
  EXPECT_LE(s->AverageCharWidth(), average);
  EXPECT_NEAR(s->WrappedTextHeight("x", 1000), 80, 2);
}

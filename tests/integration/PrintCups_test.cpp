// Printed tables end to end through a real cupsd (tests/peers/cups.sh): the raw queue
// passes the document to a socket listener that keeps it, and poppler's tools read it.
// peers: cups
// locks: cups-jobs
// requires: print
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

#include "orvnotify/CPrintJob.hpp"
#include "orvnotify/orvnotify.h"
#include "support/TestEnv.hpp"

namespace {

// readdir gives names in no particular order, so callers rely on the number of files and not on
// their positions. A directory that cannot be opened gives an empty list.
std::vector<std::string> JobFiles() {
  std::vector<std::string> files;
  std::string dir = orvtest::PeerValue("cups", "jobdir");
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name).rfind("job-", 0) == 0) files.push_back(dir + "/" + e->d_name);
    closedir(d);
  }
  return files;
}

class PrintCups : public ::testing::Test {
 protected:
  // libcups takes its server from CUPS_SERVER, and a value starting with a slash is a socket path.
  // Setting it in the environment also reaches the commands that the tests start, such as the
  // front end.
  static void SetUpTestSuite() {
    std::string socket = orvtest::PeerValue("cups", "socket");
    ASSERT_FALSE(socket.empty()) << "the cups peer is not running";
    setenv("CUPS_SERVER", socket.c_str(), 1);
    unsetenv("ORVNOTIFY_PRINT_DIRECTORY");
  }

  // Job files of earlier tests stay in the directory, so each test counts from what is there when
  // it starts.
  void SetUp() override { m_before = JobFiles().size(); }

  // Waits (bounded) for the next job at the listener and returns its bytes.
  std::string NextJob() {
    std::vector<std::string> files;
    orvtest::WaitUntil([&] { return (files = JobFiles()).size() > m_before; }, std::chrono::seconds(30));
    if (files.size() <= m_before) return std::string();
    // The listener numbers its files from 1 without gaps, so the new count is also the number of
    // the next file: with 4 files before, the next job is job-5.bin. Raising the count by one lets
    // a further call fetch the job after it.
    ++m_before;
    return orvtest::ReadFile(orvtest::PeerValue("cups", "jobdir") + "/job-" + std::to_string(m_before) + ".bin");
  }

  // Runs a poppler tool on a document and returns what it printed.
  static std::string Poppler(const std::string& tool, const std::string& pdf) {
    // The tools need a file to read, so the document is stored in a directory that lasts for this
    // call.
    orvtest::TempDir dir;
    orvtest::WriteFile(dir.File("job.pdf"), pdf);
    std::string out;
    // pdftotext writes to a file unless "-" is given as the output, while pdfinfo prints by
    // itself. The name is compared as a prefix because tool may carry options, as in "pdftotext
    // -layout".
    orvtest::RunCommand(tool + " " + dir.File("job.pdf") + (tool.rfind("pdftotext", 0) == 0 ? " -" : ""), &out);
    return out;
  }

  size_t m_before = 0;
};

}  // namespace

TEST_F(PrintCups, TheQueuesAreListed) {
  char buffer[256];
  unsigned long count = 0;
  ASSERT_NE(OrvEnumPrinter(buffer, sizeof buffer, &count), 0);
  std::vector<std::string> names;
  // The names lie one after another, each with its terminating zero, and an empty name ends the
  // list. Each step skips a name and its zero.
  for (const char* p = buffer; *p; p += std::string(p).size() + 1) names.push_back(p);
  EXPECT_EQ(count, names.size());
  EXPECT_EQ(names, (std::vector<std::string>{"letter", "raw", "refusing"}));

  // "letter\0" needs 7 bytes and the final zero one more.
  char small[8];
  // Eight bytes hold the first name but not "raw". The call still succeeds, and count tells how
  // many names were stored.
  ASSERT_NE(OrvEnumPrinter(small, 8, &count), 0);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(std::string(small), "letter");
  // With seven bytes "letter" and its own zero would fit but the final zero would not, so the name
  // is left out whole and the buffer holds an empty list.
  ASSERT_NE(OrvEnumPrinter(small, 7, &count), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(small[0], '\0');
}

TEST_F(PrintCups, ATableArrivesAsAPdfWithItsTextInOrder) {
  void* h = nullptr;
  // The numbers carry the UL suffix because the arguments after the column count are variadic: the
  // compiler does not convert them, so they must already have the type the function reads.
  ASSERT_EQ(OpenPrinterNotify("raw", &h, 3, "Time", 1UL, "Host", 1UL, "Message", 2UL), 0);
  ASSERT_EQ(SetPrinterNotifyTitle(h, "Nightly alarms"), 0);
  EXPECT_EQ(DoPrinterNotify(h, "01:00", "alpha", "disk almost full"), 0);
  EXPECT_EQ(DoPrinterNotify(h, "01:05", "beta", "fan failure in the second power supply of the rack"), 0);
  EXPECT_EQ(DoPrinterNotify(h, "01:09", "gamma", "link down"), 0);
  ASSERT_EQ(ClosePrinterNotify(h), 0);

  std::string pdf = NextJob();
  ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
  std::string text = Poppler("pdftotext -layout", pdf);
  // Each piece is searched for after the end of the one before, which proves the order as well as
  // the presence. The last "1" is the page number; the digits in the times lie earlier and cannot
  // match. The long message is checked by its first words because it may wrap in its column.
  std::vector<std::string> order = {"Nightly alarms", "Time", "Host", "Message", "01:00", "alpha",
                                    "disk almost full", "01:05", "beta", "fan failure", "01:09", "gamma",
                                    "link down", "1"};
  size_t at = 0;
  for (const std::string& piece : order) {
    size_t found = text.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "'" << piece << "' missing after offset " << at << " in:\n" << text;
    at = found + piece.size();
  }
  std::string info = Poppler("pdfinfo", pdf);
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;  // a raw queue knows no media
}

TEST_F(PrintCups, ALongTableFillsThreePagesWithTheirNumbers) {
  CPrintJob job("raw");
  job.SetTitle("Long table");
  ASSERT_EQ(job.AddColumn("Row", 1), 0);
  ASSERT_EQ(job.AddColumn("Text", 4), 0);
  job.SetRowNum(1000);
  // About 62 one-line rows fit on the first A4 page and 69 on each later one.
  const int rows = 150;
  for (int i = 1; i <= rows; ++i) {
    char id[16];
    // The padding gives the ids one length. Without it "row-1" would also be found inside
    // "row-10", and a missing row could go unnoticed.
    std::snprintf(id, sizeof id, "row-%03d", i);
    const char* values[] = {id, "some text"};
    ASSERT_EQ(job.AddRow(values, 2), 0);
  }
  ASSERT_EQ(job.FlushOutToPrinter(), 0);
  std::string pdf = NextJob();
  std::string info = Poppler("pdfinfo", pdf);
  EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
  std::string text = Poppler("pdftotext", pdf);
  size_t at = 0;
  for (int i = 1; i <= rows; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "row-%03d", i);
    size_t found = text.find(id, at);
    ASSERT_NE(found, std::string::npos) << id;
    at = found;
  }
  // Page feeds: pdftotext separates pages by form feeds; each page ends with its number.
  std::vector<std::string> pages;
  // A page is taken when its closing form feed is found. pdftotext writes one after the last page
  // too, so three pages give three pieces and nothing is left over.
  for (size_t start = 0, ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1)
    pages.push_back(text.substr(start, ff - start));
  ASSERT_EQ(pages.size(), 3u);
  for (int p = 0; p < 3; ++p) {
    std::string page = pages[p];
    while (!page.empty() && (page.back() == '\n' || page.back() == ' ')) page.pop_back();
    // With the trailing blanks and line breaks removed, the text after the last line break is the
    // page's last line, which must be just the number.
    EXPECT_EQ(page.substr(page.rfind('\n') + 1), std::to_string(p + 1));
    EXPECT_NE(page.find("Long table"), std::string::npos);  // the title on every page
    EXPECT_NE(page.find("Text"), std::string::npos);        // and the column titles
  }
}

TEST_F(PrintCups, ThePageIsTheQueuesDefaultMedia) {
  CPrintJob job("letter");
  ASSERT_EQ(job.AddColumn("Event", 1), 0);
  const char* values[] = {"on letter paper"};
  ASSERT_EQ(job.AddRow(values, 1), 0);
  ASSERT_EQ(job.FlushOutToPrinter(), 0);
  std::string info = Poppler("pdfinfo", NextJob());
  // US letter is 8.5 by 11 inches, and at 72 points to the inch that makes 612 by 792.
  EXPECT_NE(info.find("612 x 792 pts (letter)"), std::string::npos) << info;
}

TEST_F(PrintCups, UnknownAndRefusingQueuesGiveTheirCodes) {
  orvtest::TempDir dir;
  SetDebugOption(dir.File("trace.log").c_str(), 1);
  const char* values[] = {"x"};
  CPrintJob unknown("no-such-queue");
  ASSERT_EQ(unknown.AddColumn("A", 1), 0);
  unknown.AddRow(values, 1);
  // The unknown queue already fails at the step traced as GetPrinterDC. The refusing queue below
  // gets past that and fails at StartDoc, hence the different code.
  EXPECT_EQ(unknown.FlushOutToPrinter(), -1000002);

  CPrintJob refusing("refusing");
  ASSERT_EQ(refusing.AddColumn("A", 1), 0);
  refusing.AddRow(values, 1);
  EXPECT_EQ(refusing.FlushOutToPrinter(), -1000028);
  // The rows are dropped even though printing failed, so a later flush would not send them again.
  EXPECT_EQ(refusing.GetRowDataSize(), 0u);
  // Tracing is switched off before the log is read, so that later calls add nothing to it and the
  // file can go with its directory.
  SetDebugOption(nullptr, 0);
  std::string trace = orvtest::ReadFile(dir.File("trace.log"));
  EXPECT_NE(trace.find("ORVNotify(CPrintJobImpl::PrintNotify):GetPrinterDC failed\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("ORVNotify(CPrintJobImpl::PrintNotify):StartDoc failed, errno="), std::string::npos) << trace;
}

TEST_F(PrintCups, TheFrontEndPrintsAndLists) {
  const char* cli = std::getenv("ORVNOTIFY_CLI");
  ASSERT_NE(cli, nullptr);
  std::string out;
  EXPECT_EQ(orvtest::RunCommand(std::string(cli) + " print --list", &out), 0);
  EXPECT_EQ(out, "letter\nraw\nrefusing\n");
  // The single quotes keep the shell from taking the bar between two cells as a pipe.
  EXPECT_EQ(orvtest::RunCommand(std::string(cli) +
                                " print --printer raw --title 'From the CLI' --column Host:1 --column State:2"
                                " --row 'alpha|up' --row 'beta|down' --index 2>&1",
                                &out),
            0)
      << out;
  std::string text = Poppler("pdftotext", NextJob());
  EXPECT_NE(text.find("From the CLI"), std::string::npos) << text;
  EXPECT_NE(text.find("beta"), std::string::npos) << text;
  // Standard error is merged into the output, so the comparison below covers everything the
  // command prints, and nothing may come besides the one line.
  EXPECT_EQ(orvtest::RunCommand(std::string(cli) + " print --printer refusing --column A:1 --row x 2>&1", &out), 1);
  EXPECT_EQ(out, "orvnotify: print: -1000028 the spooler refused the document or a page\n");
}

// The print job's settings and row buffer. The job's queue name is empty, so every
// print that the buffer starts fails with -1000002 and shows when a print happened.
#include "source/notify/print/PrintJobImpl.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvnotify/orvnotify_print.h"

namespace {

// The pointers in p refer to the strings in values, which live only until this helper returns. The
// tests read Rows() later, so the job must hold its own copy of the text.
int AddRow(CPrintJobImpl& job, std::vector<std::string> values) {
  std::vector<const char*> p;
  for (const std::string& v : values) p.push_back(v.c_str());
  return job.AddRow(p.data(), static_cast<int>(p.size()));
}

// EXPECT is used here because the ASSERT macros return without a value and so compile only in
// functions that return void. The weights 1 and 3 matter little to the buffer tests; what counts
// is that a row needs two values.
CPrintJobImpl TwoColumnJob() {
  CPrintJobImpl job;
  EXPECT_EQ(job.AddColumn("When", 1), 0);
  EXPECT_EQ(job.AddColumn("What", 3), 0);
  return job;
}

}  // namespace

TEST(PrintJobImpl, StartsWithTheDocumentedSettings) {
  CPrintJobImpl job;
  EXPECT_EQ(job.PrinterName(), "");
  EXPECT_EQ(job.FaceName(), "Courier New");
  EXPECT_EQ(job.Title(), "Halvern Notification");
  EXPECT_EQ(job.GetColumn(), 0u);
  EXPECT_EQ(job.RowsPerPrint(), 10u);
  EXPECT_EQ(job.FontSize(), -10);
  EXPECT_EQ(job.ColTitleBold(), 1);
  EXPECT_EQ(job.PrintFrame(), 1);
  EXPECT_EQ(job.PrintIndex(), 0);
  EXPECT_EQ(job.PrintPageNum(), 1);
  EXPECT_EQ(job.PrintTime(), 1);
  EXPECT_EQ(job.Margin(), 10u);
  EXPECT_EQ(job.PageWidth(), 75u);
  EXPECT_EQ(job.PageHeight(), 62u);
}

TEST(PrintJobImpl, TextsAreCopiedAndCut) {
  // The name is cut to 127 characters, and the source string is a temporary that is gone after
  // this line, so the next check also proves the copy.
  CPrintJobImpl job(std::string(200, 'q').c_str());
  EXPECT_EQ(job.PrinterName(), std::string(127, 'q'));
  job.SetPrinterName("");
  EXPECT_EQ(job.PrinterName(), "");
  // A real name is set first so that the null has something to clear. For the queue name null
  // means empty, while for the face and the title below it brings back the default.
  job.SetPrinterName("lab");
  job.SetPrinterName(nullptr);
  EXPECT_EQ(job.PrinterName(), "");

  // The size parameter is unsigned, so -12 is passed as its wrapped value and must come back from
  // FontSize() as -12.
  job.SetFont(std::string(40, 'f').c_str(), static_cast<unsigned long>(-12));
  EXPECT_EQ(job.FaceName(), std::string(31, 'f'));
  EXPECT_EQ(job.FontSize(), -12);
  job.SetFont(nullptr, 9);
  EXPECT_EQ(job.FaceName(), "Courier New");

  job.SetTitle("Alarms");
  EXPECT_EQ(job.Title(), "Alarms");
  job.SetTitle(nullptr);
  EXPECT_EQ(job.Title(), "Halvern Notification");

  EXPECT_EQ(job.AddColumn(std::string(2000, 't').c_str(), 1), 0);
  EXPECT_EQ(job.ColumnTitles()[0].size(), 1024u);
  // A limit above one keeps the single row in the buffer, where Rows() can still show it. A print
  // would empty the buffer.
  job.SetRowNum(100);
  EXPECT_EQ(AddRow(job, {std::string(10000, 'v')}), 0);
  EXPECT_EQ(job.Rows()[0][0].size(), 8192u);
}

TEST(PrintJobImpl, ColumnsAreRefusedWithoutTitleOrWidthOrOnceRowsAreBuffered) {
  CPrintJobImpl job;
  EXPECT_EQ(job.AddColumn(nullptr, 1), ORV_PRINT_INVALID_PARAMETER);
  EXPECT_EQ(job.AddColumn("x", 0), ORV_PRINT_INVALID_PARAMETER);
  EXPECT_EQ(job.GetColumn(), 0u);
  EXPECT_EQ(job.AddColumn("x", 2), 0);
  // One buffered row is enough to freeze the columns: it holds one value for each column, so a
  // column added later would leave it a value short.
  EXPECT_EQ(AddRow(job, {"a"}), 0);
  EXPECT_EQ(job.AddColumn("y", 1), ORV_PRINT_INVALID_PARAMETER);
  EXPECT_EQ(job.GetColumn(), 1u);
  // The braces make a list with the single width 2, not a vector of two elements.
  EXPECT_EQ(job.ColumnWidths(), std::vector<unsigned long>{2});
}

TEST(PrintJobImpl, BadRowsChangeNothing) {
  CPrintJobImpl job = TwoColumnJob();
  EXPECT_EQ(AddRow(job, {"only one"}), ORV_PRINT_INVALID_PARAMETER);
  EXPECT_EQ(AddRow(job, {"a", "b", "c"}), ORV_PRINT_INVALID_PARAMETER);
  // The same array serves two cases: with count 2 the null value is refused, with count -1 the
  // count itself is.
  const char* withNull[] = {"a", nullptr};
  EXPECT_EQ(job.AddRow(withNull, 2), ORV_PRINT_INVALID_PARAMETER);
  EXPECT_EQ(job.AddRow(nullptr, 2), ORV_PRINT_INVALID_PARAMETER);
  EXPECT_EQ(job.AddRow(withNull, -1), ORV_PRINT_INVALID_PARAMETER);
  EXPECT_EQ(job.GetRowDataSize(), 0u);
}

TEST(PrintJobImpl, TheTenthRowPrintsTheBufferAndTheEleventhStartsANewOne) {
  CPrintJobImpl job = TwoColumnJob();
  // Rows one to nine return 0 and only grow the buffer; the tenth reaches the default limit of ten
  // and prints within the same AddRow call, which passes on the result of the print.
  for (int i = 1; i <= 9; ++i) {
    EXPECT_EQ(AddRow(job, {std::to_string(i), "row"}), 0);
    EXPECT_EQ(job.GetRowDataSize(), static_cast<unsigned long>(i));
  }
  // The empty queue name makes the print fail; the buffer is emptied all the same.
  EXPECT_EQ(AddRow(job, {"10", "row"}), ORV_PRINT_NO_DEVICE);
  EXPECT_EQ(job.GetRowDataSize(), 0u);
  EXPECT_EQ(AddRow(job, {"11", "row"}), 0);
  EXPECT_EQ(job.GetRowDataSize(), 1u);
  EXPECT_EQ(job.Rows()[0][0], "11");
}

TEST(PrintJobImpl, FlushPrintsOnlyWhatThereIsAndAlwaysEmptiesTheBuffer) {
  CPrintJobImpl job = TwoColumnJob();
  // A result of 0 in spite of the empty queue name shows that no print was started. The last flush
  // of this test uses the same sign to prove that the failed print left nothing behind.
  EXPECT_EQ(job.FlushOutToPrinter(), 0);  // nothing buffered
  AddRow(job, {"a", "b"});
  EXPECT_EQ(job.FlushOutToPrinter(), ORV_PRINT_NO_DEVICE);
  EXPECT_EQ(job.GetRowDataSize(), 0u);
  EXPECT_EQ(job.FlushOutToPrinter(), 0);
}

TEST(PrintJobImpl, RowsPerPrintZeroBuffersNothing) {
  CPrintJobImpl job = TwoColumnJob();
  job.SetRowNum(0);
  // With a print started, these calls would return ORV_PRINT_NO_DEVICE, so the zeros show that the
  // rows are accepted and dropped.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(AddRow(job, {"a", "b"}), 0);
  EXPECT_EQ(job.GetRowDataSize(), 0u);
}

TEST(PrintJobImpl, LoweringRowsPerPrintBelowTheBufferPrintsInsteadOfDropping) {
  CPrintJobImpl job = TwoColumnJob();
  for (int i = 0; i < 8; ++i) AddRow(job, {"a", "b"});
  // Eight rows are already buffered when the limit falls to five. The next row makes nine, which
  // is past the limit without ever being equal to it, so the check for a full buffer must not test
  // for equality.
  job.SetRowNum(5);
  EXPECT_EQ(AddRow(job, {"a", "b"}), ORV_PRINT_NO_DEVICE);  // all nine went to the print
  EXPECT_EQ(job.GetRowDataSize(), 0u);
}

TEST(PrintJobImpl, AJobWithoutQueueKeepsItsRowsUntilAFlush) {
  CPrintJobImpl job = TwoColumnJob();
  // The limit is far above the 50 rows, so the missing queue stays unnoticed until the flush
  // starts the print.
  job.SetRowNum(1000);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(AddRow(job, {"a", "b"}), 0);
  EXPECT_EQ(job.GetRowDataSize(), 50u);
  EXPECT_EQ(job.FlushOutToPrinter(), ORV_PRINT_NO_DEVICE);
  EXPECT_EQ(job.GetRowDataSize(), 0u);
}

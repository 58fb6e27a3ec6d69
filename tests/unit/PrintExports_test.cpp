// The C interface of print jobs: handles, argument checks and clamps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvnotify/CPrintJob.hpp"
#include "orvnotify/orvnotify.h"
#include "orvnotify/orvnotify_print.h"
#include "source/notify/print/PrintJobImpl.hpp"
#include "support/TestEnv.hpp"

namespace {

// A handle is the address of a CPrintJob, so tests can reach the stored settings behind it. The
// handle must be open, as nothing is checked here.
CPrintJobImpl* Impl(void* handle) { return PrintJobAccess::Impl(static_cast<CPrintJob*>(handle)); }

void* OpenTwoColumns() {
  void* h = nullptr;
  // The widths are written as 1UL because a variable argument list isn't converted to the type the
  // callee reads. A plain int could be read with the wrong size and spoil the pairs after it.
  EXPECT_EQ(OpenPrinterNotify("", &h, 2, "When", 1UL, "What", 3UL), 0);
  return h;
}

}  // namespace

TEST(PrintExports, OpenChecksItsArguments) {
  orvtest::TempDir dir;
  SetDebugOption(dir.File("trace.log").c_str(), 1);
  // The handle starts as a non-null value, so the check for null further down proves that a failed
  // open clears it.
  void* h = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(OpenPrinterNotify(nullptr, &h, 0), ORV_PRINT_INVALID_PARAMETER);
  EXPECT_EQ(OpenPrinterNotify("q", nullptr, 0), ORV_PRINT_INVALID_PARAMETER);
  EXPECT_EQ(OpenPrinterNotifyNew(nullptr, &h, 0, nullptr), ORV_PRINT_INVALID_PARAMETER);
  // The cast gives the argument the pointer type that is read from the list. A null title makes
  // the whole open fail, even though the first pair is good.
  EXPECT_EQ(OpenPrinterNotify("q", &h, 2, "a", 1UL, static_cast<const char*>(nullptr), 1UL),
            ORV_PRINT_INVALID_PARAMETER);
  EXPECT_EQ(h, nullptr);
  // Tracing is switched off before the file is read, and so that later tests don't write to it.
  SetDebugOption(nullptr, 0);
  std::string trace = orvtest::ReadFile(dir.File("trace.log"));
  EXPECT_NE(trace.find("ORVNotify(OpenPrinterNotify):Invalid Parameter!\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("ORVNotify(OpenPrinterNotify):va_list parameter error!\n"), std::string::npos) << trace;
}

TEST(PrintExports, OpenTakesColumnsFromTheArgumentList) {
  void* h = nullptr;
  // A width of 0 is skipped without error.
  ASSERT_EQ(OpenPrinterNotify("lab", &h, 3, "A", 1UL, "B", 0UL, "C", 2UL), 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Impl(h)->PrinterName(), "lab");
  EXPECT_EQ(Impl(h)->ColumnTitles(), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(ClosePrinterNotify(h), 0);

  ASSERT_EQ(OpenPrinterNotify("lab", &h, 0), 0);  // a job without columns
  EXPECT_EQ(DoPrinterNotify(h, "x"), ORV_PRINT_NO_COLUMNS);
  EXPECT_EQ(ClosePrinterNotify(h), 0);
}

TEST(PrintExports, OpenAcceptsUpTo99PairsOr100Records) {
  std::vector<std::string> titles;
  // All titles are added before any record takes a pointer to one. Adding more later could move
  // the strings and leave the records pointing at freed memory.
  for (int i = 0; i < 101; ++i) titles.push_back("c" + std::to_string(i));
  std::vector<ORV_PrintColumn> records;
  for (const std::string& t : titles) records.push_back({1, t.c_str()});

  void* h = nullptr;
  EXPECT_EQ(OpenPrinterNotifyNew("lab", &h, 100, records.data()), 0);
  EXPECT_EQ(Impl(h)->GetColumn(), 100u);
  ClosePrinterNotify(h);
  // The handle is cleared so that the null check after the refused open can't be confused by the
  // job just closed.
  h = nullptr;
  EXPECT_EQ(OpenPrinterNotifyNew("lab", &h, 101, records.data()), ORV_PRINT_BAD_COLUMNS);
  EXPECT_EQ(h, nullptr);
  // Unlike the argument list, the record form refuses a width of 0 instead of skipping the column.
  // The width is restored before the next case, so that only the null title can cause its error.
  records[5].width = 0;
  EXPECT_EQ(OpenPrinterNotifyNew("lab", &h, 10, records.data()), ORV_PRINT_BAD_COLUMNS);
  records[5].width = 1;
  records[6].title = nullptr;
  EXPECT_EQ(OpenPrinterNotifyNew("lab", &h, 10, records.data()), ORV_PRINT_BAD_COLUMNS);
  EXPECT_EQ(OpenPrinterNotifyNew("lab", &h, 3, nullptr), ORV_PRINT_BAD_COLUMNS);

  // 99 pairs through the argument list; 100 is refused before any is read.
#define P(n) titles[n].c_str(), 1UL
// One P is a title with its width, and P10 is ten of them in a row. Nine P10 make 90 pairs and the
// single ones from 90 to 98 add nine, which gives 99 with "c98" as the last.
#define P10(n) P(n), P(n + 1), P(n + 2), P(n + 3), P(n + 4), P(n + 5), P(n + 6), P(n + 7), P(n + 8), P(n + 9)
  ASSERT_EQ(OpenPrinterNotify("lab", &h, 99, P10(0), P10(10), P10(20), P10(30), P10(40), P10(50), P10(60), P10(70),
                              P10(80), P(90), P(91), P(92), P(93), P(94), P(95), P(96), P(97), P(98)),
            0);
  EXPECT_EQ(Impl(h)->GetColumn(), 99u);
  EXPECT_EQ(Impl(h)->ColumnTitles().back(), "c98");
  ClosePrinterNotify(h);
  h = nullptr;
  // The call announces 100 pairs but passes ten, so the count has to be checked first: reading on
  // would go past the arguments that exist.
  EXPECT_EQ(OpenPrinterNotify("lab", &h, 100, P10(0)), ORV_PRINT_BAD_COLUMNS);
  EXPECT_EQ(h, nullptr);
#undef P10
#undef P
}

TEST(PrintExports, UnknownHandlesAreRefusedEverywhere) {
  int local = 0;
  // This is a readable address that was never returned by an open. A null check alone wouldn't
  // catch it, so each call has to compare the handle with those that are open.
  void* unknown = &local;
  const char* values[] = {"a"};
  for (void* h : {static_cast<void*>(nullptr), unknown}) {
    EXPECT_EQ(SetPrinterNotifyTitle(h, "t"), ORV_PRINT_INVALID_PARAMETER);
    EXPECT_EQ(SetPrinterNotifyRowsPerNotify(h, 1), ORV_PRINT_INVALID_PARAMETER);
    EXPECT_EQ(SetPrinterNotifyFont(h, "f", 1), ORV_PRINT_INVALID_PARAMETER);
    EXPECT_EQ(SetPrinterNotifyColTitleFontBold(h, 1), ORV_PRINT_INVALID_PARAMETER);
    EXPECT_EQ(SetPrinterNotifyPrintFrame(h, 1), ORV_PRINT_INVALID_PARAMETER);
    EXPECT_EQ(SetPrinterNotifyPrintIndex(h, 1), ORV_PRINT_INVALID_PARAMETER);
    EXPECT_EQ(SetPrinterNotifyPrintPageNum(h, 1), ORV_PRINT_INVALID_PARAMETER);
    EXPECT_EQ(SetPrinterNotifyPrintTime(h, 1), ORV_PRINT_INVALID_PARAMETER);
    EXPECT_EQ(SetPrinterNotifyMargin(h, 1), ORV_PRINT_INVALID_PARAMETER);
    EXPECT_EQ(SetPrinterNotifyPageSize(h, 1, 1), ORV_PRINT_INVALID_PARAMETER);
    EXPECT_EQ(PrinterNotifyFlushBuffer(h), ORV_PRINT_INVALID_PARAMETER);
    EXPECT_EQ(DoPrinterNotify(h, "a"), ORV_PRINT_INVALID_PARAMETER);
    EXPECT_EQ(DoPrinterNotifyNew(h, 1, values), ORV_PRINT_INVALID_PARAMETER);
    EXPECT_EQ(ClosePrinterNotify(h), ORV_PRINT_INVALID_PARAMETER);
  }
}

TEST(PrintExports, SettersStoreAndClamp) {
  void* h = OpenTwoColumns();
  CPrintJobImpl* job = Impl(h);
  EXPECT_EQ(SetPrinterNotifyTitle(h, "Alarms"), 0);
  EXPECT_EQ(job->Title(), "Alarms");
  EXPECT_EQ(SetPrinterNotifyTitle(h, nullptr), ORV_PRINT_INVALID_PARAMETER);
  EXPECT_EQ(SetPrinterNotifyRowsPerNotify(h, 5000), 0);
  // Values over the limit are stored as the limit and the call still succeeds: 5000 rows become
  // 1000, and a margin of 80 becomes 50. Smaller values are kept as given.
  EXPECT_EQ(job->RowsPerPrint(), 1000u);
  EXPECT_EQ(SetPrinterNotifyRowsPerNotify(h, 7), 0);
  EXPECT_EQ(job->RowsPerPrint(), 7u);
  EXPECT_EQ(SetPrinterNotifyMargin(h, 80), 0);
  EXPECT_EQ(job->Margin(), 50u);
  EXPECT_EQ(SetPrinterNotifyMargin(h, 3), 0);
  EXPECT_EQ(job->Margin(), 3u);
  EXPECT_EQ(SetPrinterNotifyFont(h, nullptr, 1), ORV_PRINT_INVALID_PARAMETER);
  // The size travels as an unsigned long but is stored as a signed number, so a negative size
  // passed this way comes back as -8.
  EXPECT_EQ(SetPrinterNotifyFont(h, "DejaVu Sans", static_cast<unsigned long>(-8)), 0);
  EXPECT_EQ(job->FaceName(), "DejaVu Sans");
  EXPECT_EQ(job->FontSize(), -8);
  EXPECT_EQ(SetPrinterNotifyColTitleFontBold(h, 0), 0);
  EXPECT_EQ(SetPrinterNotifyPrintFrame(h, 0), 0);
  EXPECT_EQ(SetPrinterNotifyPrintIndex(h, 1), 0);
  EXPECT_EQ(SetPrinterNotifyPrintPageNum(h, 0), 0);
  EXPECT_EQ(SetPrinterNotifyPrintTime(h, 0), 0);
  EXPECT_EQ(SetPrinterNotifyPageSize(h, 210, 297), 0);
  EXPECT_EQ(job->ColTitleBold(), 0);
  EXPECT_EQ(job->PrintFrame(), 0);
  EXPECT_EQ(job->PrintIndex(), 1);
  EXPECT_EQ(job->PrintPageNum(), 0);
  EXPECT_EQ(job->PrintTime(), 0);
  EXPECT_EQ(job->PageWidth(), 210u);
  EXPECT_EQ(job->PageHeight(), 297u);
  ClosePrinterNotify(h);
}

TEST(PrintExports, RowsThroughBothCallsAndTheirChecks) {
  void* h = OpenTwoColumns();
  EXPECT_EQ(DoPrinterNotify(h, "12:00", "disk full"), 0);
  EXPECT_EQ(DoPrinterNotify(h, "12:01", static_cast<const char*>(nullptr)), ORV_PRINT_BAD_COLUMNS);
  const char* values[] = {"12:02", "fan"};
  EXPECT_EQ(DoPrinterNotifyNew(h, 2, values), 0);
  // The count must equal the number of columns, here two; fewer values aren't filled up with
  // blanks.
  EXPECT_EQ(DoPrinterNotifyNew(h, 1, values), ORV_PRINT_INVALID_PARAMETER);
  // The two refused rows left nothing behind, so "fan" is in the second stored row. ASSERT guards
  // the index that follows.
  ASSERT_EQ(Impl(h)->GetRowDataSize(), 2u);
  EXPECT_EQ(Impl(h)->Rows()[1][1], "fan");
  // The close prints what is buffered (here: no queue) before the handle is gone.
  EXPECT_EQ(ClosePrinterNotify(h), ORV_PRINT_NO_DEVICE);
  // The first close removed the handle even though it reported an error, so a caller must not try
  // to close it again after a failure.
  EXPECT_EQ(ClosePrinterNotify(h), ORV_PRINT_INVALID_PARAMETER);
}

TEST(PrintExports, FlushWithoutRowsIsSuccess) {
  void* h = OpenTwoColumns();
  // With nothing buffered the flush returns before it needs a printer, which is why it succeeds
  // here and fails once a row is added.
  EXPECT_EQ(PrinterNotifyFlushBuffer(h), 0);
  DoPrinterNotify(h, "a", "b");
  EXPECT_EQ(PrinterNotifyFlushBuffer(h), ORV_PRINT_NO_DEVICE);
  // The rows are dropped even when printing fails, so they aren't printed by a later call. The
  // close then has nothing left to print and returns 0.
  EXPECT_EQ(Impl(h)->GetRowDataSize(), 0u);
  EXPECT_EQ(ClosePrinterNotify(h), 0);
}

TEST(PrintExports, EnumerationRefusesMissingArguments) {
  char buffer[16];
  // A value that the function would hardly write by chance; it must still be there at the end, as
  // a refused call leaves the count alone. Here 0 means refusal, unlike in the other calls, where
  // it means success.
  unsigned long count = 77;
  EXPECT_EQ(OrvEnumPrinter(nullptr, 16, &count), 0);
  EXPECT_EQ(OrvEnumPrinter(buffer, 0, &count), 0);
  EXPECT_EQ(OrvEnumPrinter(buffer, 16, nullptr), 0);
  EXPECT_EQ(count, 77u);
}

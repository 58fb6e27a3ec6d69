// orvnotify print: prints rows as a table on a print queue, or lists the queues.
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "Cli.hpp"
#include "Command.hpp"
#include "Invocation.hpp"
#include "orvnotify/orvnotify.h"

namespace {

// Prints rows as a table or lists the print queues. RunPrint first turns the options into columns
// and rows and checks them completely, and only then opens the printer, so a usage error leaves no
// half-printed job. The library's print calls take plain C strings, so the vectors that own the
// texts must live and stay unchanged while pointers into them are in use. JobCloser covers the
// early returns, while the normal path closes the job itself to learn the result.
constexpr unsigned long kListBufferSize = 64 * 1024;
// The error text in RunPrint spells out 100, so change both together.
constexpr size_t kMaxColumns = 100;

// Keeps empty parts: n separators give n + 1 parts, so "a||b" yields "a", "" and "b", and an empty
// text yields one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// The library fills the buffer with count names, one after the other, each ended by a null; a
// return of 0 means failure, not an empty list.
int List(cli::Invocation& call) {
  std::vector<char> buffer(kListBufferSize);
  unsigned long count = 0;
  if (OrvEnumPrinter(buffer.data(), kListBufferSize, &count) == 0) {
    call.Note("the print queues could not be listed");
    return cli::kExitFailed;
  }
  const char* p = buffer.data();
  for (unsigned long i = 0; i < count; ++i) {
    std::printf("%s\n", p);
    // Steps over the name and its null: "lp1" moves the pointer by 4.
    p += std::string(p).size() + 1;
  }
  return cli::kExitOk;
}

// Closes the job on every path; the close prints what is still buffered.
struct JobCloser {
  // Null means that there is nothing to close.
  void* handle = nullptr;
  ~JobCloser() {
    if (handle) ClosePrinterNotify(handle);
  }
};

int RunPrint(cli::Invocation& call) {
  const cli::Args& args = call.Options();
  if (!args.Operands().empty()) throw cli::UsageError("unexpected argument '" + args.Operands()[0] + "'");
  if (args.Has("list")) return List(call);
  if (!args.Has("printer")) throw cli::UsageError("--printer is required");
  std::vector<std::string> columnArgs = args.All("column");
  if (columnArgs.empty()) throw cli::UsageError("at least one --column is required");
  if (columnArgs.size() > kMaxColumns) throw cli::UsageError("at most 100 columns");
  unsigned long rowsPerPrint = args.Number("rows-per-print", 0, 0, 1000);

  std::vector<std::string> titles;
  std::vector<unsigned long> widths;
  for (const std::string& arg : columnArgs) {
    // The last colon separates the width, so a title may hold colons itself: "Time: UTC:3" is the
    // title "Time: UTC" with width 3.
    size_t colon = arg.rfind(':');
    unsigned long width = 0;
    if (colon == std::string::npos || !cli::ParseUnsigned(arg.c_str() + colon + 1, ULONG_MAX, &width) ||
        width == 0)
      throw cli::UsageError("--column takes TITLE:WIDTH with a width above 0: '" + arg + "'");
    titles.push_back(arg.substr(0, colon));
    widths.push_back(width);
  }
  std::vector<ORV_PrintColumn> columns;
  // Done in a second loop because the columns point into titles; while titles still grows, its
  // strings may move and leave such pointers dangling.
  for (size_t i = 0; i < columnArgs.size(); ++i) columns.push_back({widths[i], titles[i].c_str()});

  std::vector<std::vector<std::string>> rows;
  for (const std::string& arg : args.All("row")) {
    std::vector<std::string> lines =
        arg == "-" ? Split(call.Message("-"), '\n') : std::vector<std::string>{arg};
    // Input that ends in a line break gives one empty last part, which is no row: "a|b\nc|d\n"
    // stays two rows, and empty input gives none. A literal empty --row is kept.
    if (arg == "-" && !lines.empty() && lines.back().empty()) lines.pop_back();
    for (const std::string& line : lines) {
      rows.push_back(Split(line, '|'));
      // A row has to match the columns exactly, so an empty value still needs its separator: "a|"
      // fits two columns, "a" does not.
      if (rows.back().size() != columns.size())
        throw cli::UsageError("a row needs one value per column: '" + line + "'");
    }
  }

  JobCloser job;
  // The handle goes straight into the JobCloser, so each return below closes the job if one was
  // opened.
  int rc = OpenPrinterNotifyNew(args.Get("printer").c_str(), &job.handle,
                                static_cast<unsigned>(columns.size()), columns.data());
  if (rc != 0) return call.Finish(rc);
  if (args.Has("title")) SetPrinterNotifyTitle(job.handle, args.Get("title").c_str());
  if (args.Has("rows-per-print"))
    SetPrinterNotifyRowsPerNotify(job.handle, static_cast<unsigned>(rowsPerPrint));
  if (args.Has("no-frame")) SetPrinterNotifyPrintFrame(job.handle, 0);
  if (args.Has("index")) SetPrinterNotifyPrintIndex(job.handle, 1);
  for (const std::vector<std::string>& row : rows) {
    // These pointers refer to the strings in rows, which outlive the call.
    std::vector<const char*> values;
    values.reserve(row.size());
    for (const std::string& v : row) values.push_back(v.c_str());
    rc = DoPrinterNotifyNew(job.handle, static_cast<int>(values.size()), values.data());
    if (rc != 0) return call.Finish(rc);
  }
  // Closed by hand because the close prints the remaining rows and may fail; the destructor would
  // drop that result. Clearing the handle keeps the destructor from closing the job a second time.
  rc = ClosePrinterNotify(job.handle);
  job.handle = nullptr;
  return call.Finish(rc);
}

const cli::Command kCommand{
    "print",
    "print rows as a table on a print queue (CUPS)",
    "--printer QUEUE [--title T] --column TITLE:WIDTH... --row 'v1|v2|...'...\n"
    "                       [--rows-per-print N] [--no-frame] [--index]\n"
    "       orvnotify print --list",
    "Prints the rows as a table with one column per --column (WIDTH is a relative\n"
    "weight above 0) on the print queue QUEUE; each --row gives one value per column,\n"
    "separated by '|'. Rows are printed N at a time (default 10), the rest at the end.\n"
    "Without a printer, ORVNOTIFY_PRINT_DIRECTORY=DIR makes the subdirectories of DIR the\n"
    "queues, and each document is kept there as a PDF file.\n",
    {{"printer", 'p', "QUEUE", "the print queue"},
     {"title", 't', "T", "the title on every page"},
     {"column", 'c', "TITLE:WIDTH", "a column (repeatable)"},
     {"row", 'r', "VALUES", "a row (repeatable); '-' reads rows from standard input,\none per line"},
     {"rows-per-print", 'n', "N", "rows per printed document (at most 1000)"},
     {"no-frame", 0, nullptr, "no frame lines"},
     {"index", 0, nullptr, "a column with the row numbers"},
     {"list", 'l', nullptr, "list the print queues"}},
    0,
    RunPrint};
const cli::Registration kRegistration(kCommand);

}  // namespace

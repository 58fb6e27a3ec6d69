// orvnotify print: prints rows as a table on a print queue, or lists the queues.
#include <getopt.h>

#include <cstdio>
#include <climits>
#include <string>
#include <vector>

#include "Cli.hpp"
#include "orvnotify/orvnotify.h"

namespace {

const char* const kName = "print";
constexpr unsigned long kListBufferSize = 64 * 1024;

void Help() {
  std::printf(
      "Usage: orvnotify print --printer QUEUE [--title T] --column TITLE:WIDTH...\n"
      "                       --row 'v1|v2|...'... [--rows-per-print N] [--no-frame] [--index]\n"
      "       orvnotify print --list\n\n"
      "Prints the rows as a table with one column per --column (WIDTH is a relative\n"
      "weight above 0) on the print queue QUEUE; each --row gives one value per column,\n"
      "separated by '|'. Rows are printed N at a time (default 10), the rest at the end.\n\n"
      "  -p, --printer QUEUE      the print queue\n"
      "  -t, --title T            the title on every page\n"
      "  -c, --column TITLE:WIDTH a column (repeatable)\n"
      "  -r, --row VALUES         a row (repeatable); '-' reads rows from standard input,\n"
      "                           one per line\n"
      "  -n, --rows-per-print N   rows per printed document (at most 1000)\n"
      "      --no-frame           no frame lines\n"
      "      --index              a column with the row numbers\n"
      "  -l, --list               list the print queues\n"
      "      --trace FILE         write the trace log to FILE\n"
      "      --level N            trace level 1..3 (default 3 with --trace)\n"
      "  -h, --help               this text\n\n"
      "Without a printer, ORVNOTIFY_PRINT_DIRECTORY=DIR makes the subdirectories of DIR the\n"
      "queues, and each document is kept there as a PDF file.\n");
}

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

int List() {
  std::vector<char> buffer(kListBufferSize);
  unsigned long count = 0;
  if (OrvEnumPrinter(buffer.data(), kListBufferSize, &count) == 0) {
    std::fprintf(stderr, "orvnotify: %s: the print queues could not be listed\n", kName);
    return cli::kExitFailed;
  }
  const char* p = buffer.data();
  for (unsigned long i = 0; i < count; ++i) {
    std::printf("%s\n", p);
    p += std::string(p).size() + 1;
  }
  return cli::kExitOk;
}

// Closes the job on every path; the close prints what is still buffered.
struct JobCloser {
  void* handle = nullptr;
  ~JobCloser() {
    if (handle) ClosePrinterNotify(handle);
  }
};

}  // namespace

static int RunPrint(int argc, char** argv) {
  enum { kNoFrame = 256, kIndex, kTrace, kLevel };
  const option options[] = {{"printer", required_argument, nullptr, 'p'},
                            {"title", required_argument, nullptr, 't'},
                            {"column", required_argument, nullptr, 'c'},
                            {"row", required_argument, nullptr, 'r'},
                            {"rows-per-print", required_argument, nullptr, 'n'},
                            {"no-frame", no_argument, nullptr, kNoFrame},
                            {"index", no_argument, nullptr, kIndex},
                            {"list", no_argument, nullptr, 'l'},
                            {"trace", required_argument, nullptr, kTrace},
                            {"level", required_argument, nullptr, kLevel},
                            {"help", no_argument, nullptr, 'h'},
                            {nullptr, 0, nullptr, 0}};
  std::string printer, title, traceFile;
  bool haveTitle = false, noFrame = false, index = false, list = false;
  bool haveRowsPerPrint = false;
  unsigned long rowsPerPrint = 0, level = 0;
  std::vector<std::string> columnArgs, rowArgs;
  opterr = 0;
  optind = 1;
  int c;
  while ((c = getopt_long(argc, argv, "p:t:c:r:n:lh", options, nullptr)) != -1) {
    switch (c) {
      case 'p': printer = optarg; break;
      case 't': title = optarg; haveTitle = true; break;
      case 'c': columnArgs.push_back(optarg); break;
      case 'r': rowArgs.push_back(optarg); break;
      case 'n':
        if (!cli::ParseUnsigned(optarg, 1000, &rowsPerPrint))
          return cli::Usage(kName, "--rows-per-print takes a number from 0 to 1000");
        haveRowsPerPrint = true;
        break;
      case kNoFrame: noFrame = true; break;
      case kIndex: index = true; break;
      case 'l': list = true; break;
      case kTrace: traceFile = optarg; break;
      case kLevel:
        if (!cli::ParseUnsigned(optarg, 3, &level)) return cli::Usage(kName, "--level takes 0..3");
        break;
      case 'h': Help(); return cli::kExitOk;
      default: return cli::Usage(kName, std::string("unknown option '") + argv[optind - 1] + "'");
    }
  }
  if (optind < argc) return cli::Usage(kName, std::string("unexpected argument '") + argv[optind] + "'");
  cli::ApplyTraceOptions(traceFile, static_cast<int>(level));
  if (list) return List();
  if (printer.empty()) return cli::Usage(kName, "--printer is required");
  if (columnArgs.empty()) return cli::Usage(kName, "at least one --column is required");
  if (columnArgs.size() > 100) return cli::Usage(kName, "at most 100 columns");

  std::vector<std::string> titles;
  std::vector<ORV_PrintColumn> columns;
  titles.reserve(columnArgs.size());
  std::vector<unsigned long> widths;
  for (const std::string& arg : columnArgs) {
    size_t colon = arg.rfind(':');
    unsigned long width = 0;
    if (colon == std::string::npos || !cli::ParseUnsigned(arg.c_str() + colon + 1, ULONG_MAX, &width) || width == 0)
      return cli::Usage(kName, "--column takes TITLE:WIDTH with a width above 0: '" + arg + "'");
    titles.push_back(arg.substr(0, colon));
    widths.push_back(width);
  }
  for (size_t i = 0; i < columnArgs.size(); ++i) columns.push_back({widths[i], titles[i].c_str()});

  std::vector<std::vector<std::string>> rows;
  for (const std::string& arg : rowArgs) {
    std::vector<std::string> lines = arg == "-" ? Split(cli::MessageArgument("-"), '\n') : std::vector<std::string>{arg};
    if (arg == "-" && !lines.empty() && lines.back().empty()) lines.pop_back();
    for (const std::string& line : lines) {
      rows.push_back(Split(line, '|'));
      if (rows.back().size() != columns.size())
        return cli::Usage(kName, "a row needs one value per column: '" + line + "'");
    }
  }

  JobCloser job;
  int rc = OpenPrinterNotifyNew(printer.c_str(), &job.handle, static_cast<unsigned>(columns.size()), columns.data());
  if (rc != 0) return cli::Fail(kName, rc);
  if (haveTitle) SetPrinterNotifyTitle(job.handle, title.c_str());
  if (haveRowsPerPrint) SetPrinterNotifyRowsPerNotify(job.handle, static_cast<unsigned>(rowsPerPrint));
  if (noFrame) SetPrinterNotifyPrintFrame(job.handle, 0);
  if (index) SetPrinterNotifyPrintIndex(job.handle, 1);
  for (const std::vector<std::string>& row : rows) {
    std::vector<const char*> values;
    values.reserve(row.size());
    for (const std::string& v : row) values.push_back(v.c_str());
    rc = DoPrinterNotifyNew(job.handle, static_cast<int>(values.size()), values.data());
    if (rc != 0) return cli::Fail(kName, rc);
  }
  rc = ClosePrinterNotify(job.handle);
  job.handle = nullptr;
  if (rc != 0) return cli::Fail(kName, rc);
  return cli::kExitOk;
}

static cli::Registration g_print({kName, "print rows as a table on a print queue (CUPS)", RunPrint});

// The print request: rows printed as a table on a print queue (CUPS). URL: print://QUEUE
// /?column=Host:2,Text:5, the title on every page; each line of the body is one row, its
// values separated by '|' (one column "Notification" when none is given).
#include <climits>
#include <vector>

#include "orvnotify/orvnotify_print.h"
#include "orvnotify/orvnotify_send.h"
#include "source/request/Request.hpp"
#include "source/request/RequestText.hpp"
#include "source/request/UrlScheme.hpp"

namespace {

using K = FieldKind;

// A print request is checked by Validate and printed by Deliver, and both read it through Columns
// and Rows, so they see the same defaults and the same splitting. A column is TITLE:WIDTH text,
// and rows come from the row list and then the body. Deliver opens a print job, applies the
// settings, adds the rows one by one and closes the job.
const RequestField kFields[] = {
    // name, kind, flags, fallback, max, choices, short, value, help
    {"printer", K::kText, kRequired, nullptr, 256, nullptr, 'p', "QUEUE", "the print queue"},
    {"title", K::kText, kOptional, nullptr, 0, nullptr, 't', "T", "the title on every page"},
    {"column", K::kList, kOptional, nullptr, 0, nullptr, 'c', "TITLE:WIDTH", "a column (repeatable; default one 'Notification')"},
    {"row", K::kList, kOptional, nullptr, 0, nullptr, 'r', "VALUES", "a row (repeatable); '-' reads rows from standard input,\none per line"},
    {"rows_per_print", K::kNumber, kOptional, nullptr, 1000, nullptr, 'n', "N", "rows per printed document (at most 1000)"},
    {"no_frame", K::kFlag, kOptional, nullptr, 0, nullptr, 0, nullptr, "no frame lines"},
    {"index", K::kFlag, kOptional, nullptr, 0, nullptr, 0, nullptr, "a column with the row numbers"},
    {"body", K::kText, kHidden, nullptr, 0, nullptr, 0, "TEXT", "more rows, one per line"},
    ORV_SEVERITY_NOT_CARRIED("a printed table"),
};

// The error text in Validate spells this number out, so change both together.
constexpr size_t kMaxColumns = 100;

// N separators give N + 1 parts, and empty ones are kept: "a||b" gives "a", "" and "b", so an
// empty cell still counts as a value. Empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

std::vector<std::string> Columns(const CRequest& r) {
  std::vector<std::string> columns = r.List("column");
  if (columns.empty()) columns.push_back("Notification:1");
  return columns;
}

std::vector<std::vector<std::string>> Rows(const CRequest& r) {
  std::vector<std::string> lines = r.List("row");
  if (r.Has("body")) {
    std::vector<std::string> more = Split(r.Text("body"), '\n');
    // A final newline ends the last line and starts no new row: "a\nb\n" gives two rows, and an
    // empty body none. Only one empty part is dropped, so a blank line before it stays a row.
    if (!more.empty() && more.back().empty()) more.pop_back();
    lines.insert(lines.end(), more.begin(), more.end());
  }
  std::vector<std::vector<std::string>> rows;
  rows.reserve(lines.size());
  // A notification's lines fill the one default column as they are; given columns take
  // their values separated by '|'.
  const bool split = r.Has("column");
  // What decides is whether column was given, not how many there are: with the single column
  // Text:5, the line "a|b" becomes two values and Validate refuses it, while with the default
  // column it stays one value.
  for (const std::string& line : lines) rows.push_back(split ? Split(line, '|') : std::vector<std::string>{line});
  return rows;
}

int Validate(const CRequest& r, std::string* error) {
  const std::vector<std::string> columns = Columns(r);
  if (columns.size() > kMaxColumns) return *error = "at most 100 columns", ORV_DEST_BAD_FIELD;
  for (const std::string& column : columns) {
    // The last colon separates the width, so a title may contain colons: "Time: UTC:3" is the
    // title "Time: UTC" with width 3.
    const size_t colon = column.rfind(':');
    unsigned long width = 0;
    // The missing colon must be tested first: npos + 1 wraps to 0, and a bare "5" would then be
    // read as a width.
    if (colon == std::string::npos || !request_text::ParseNumber(column.substr(colon + 1), ULONG_MAX, &width) || width == 0)
      return *error = r.Spelling("column") + " takes TITLE:WIDTH with a width above 0: '" + column + "'", ORV_DEST_BAD_FIELD;
  }
  const std::vector<std::vector<std::string>> rows = Rows(r);
  for (const std::vector<std::string>& row : rows)
    if (row.size() != columns.size()) {
      std::string line;
      for (const std::string& value : row) line += (line.empty() ? "" : "|") + value;
      return *error = "a row needs one value per column: '" + line + "'", ORV_DEST_BAD_FIELD;
    }
  return 0;
}

std::string Destination(const CRequest& r) { return "print:" + r.Text("printer"); }

// Closes the job on every path; the close prints what is still buffered.
struct JobCloser {
  void* handle = nullptr;
  ~JobCloser() {
    // Reached with a handle when Deliver returns early; the result of this close is dropped, and
    // the caller gets the earlier error.
    if (handle) ClosePrinterNotify(handle);
  }
};

int Deliver(const CRequest& r, const DeliveryContext&, DeliveryOutcome*) {
  std::vector<std::string> titles;
  std::vector<ORV_PrintColumn> columns;
  for (const std::string& column : Columns(r)) titles.push_back(column.substr(0, column.rfind(':')));
  // All titles are stored before this point because the columns below keep c_str() pointers into
  // them; adding a title later could move the strings and leave those pointers dangling.
  const std::vector<std::string> specs = Columns(r);
  for (size_t i = 0; i < specs.size(); ++i) {
    unsigned long width = 1;
    request_text::ParseNumber(specs[i].substr(specs[i].rfind(':') + 1), ULONG_MAX, &width);
    columns.push_back({width, titles[i].c_str()});
  }
  JobCloser job;
  int rc = OpenPrinterNotifyNew(r.Text("printer").c_str(), &job.handle, static_cast<unsigned>(columns.size()),
                                columns.data());
  if (rc != 0) return rc;
  if (r.Has("title")) SetPrinterNotifyTitle(job.handle, r.Text("title").c_str());
  // The field's maximum of 1000 keeps the cast from losing anything. When the field is absent the
  // job keeps its own default.
  if (r.Has("rows_per_print")) SetPrinterNotifyRowsPerNotify(job.handle, static_cast<unsigned>(r.Number("rows_per_print")));
  if (r.Flag("no_frame")) SetPrinterNotifyPrintFrame(job.handle, 0);
  if (r.Flag("index")) SetPrinterNotifyPrintIndex(job.handle, 1);
  for (const std::vector<std::string>& row : Rows(r)) {
    std::vector<const char*> values;
    values.reserve(row.size());
    // The pointers refer to the strings in row, which outlive the call below.
    for (const std::string& v : row) values.push_back(v.c_str());
    rc = DoPrinterNotifyNew(job.handle, static_cast<int>(values.size()), values.data());
    if (rc != 0) return rc;
  }
  // Closed by hand here because the close prints the remaining rows and its result must reach the
  // caller.
  rc = ClosePrinterNotify(job.handle);
  // Cleared so that JobCloser does not close the same job again.
  job.handle = nullptr;
  return rc;
}

const RequestChannel kChannel{"print", "print rows as a table on a print queue (CUPS)", kFields, FieldCount(kFields),
                              "title", "body", Validate, Deliver, Destination};
const RequestChannelRegistration kRegistration(kChannel);

// In the example the queue is ops-laser, and the widths 1 and 4 are relative shares, not a measure
// on paper.
const UrlScheme kPrint{"print", "print", "a printed table on a CUPS queue, a row per line of the body (its values split at '|' with column=)",
                       "print://ops-laser/?column=Time:1,Text:4", nullptr, nullptr, "printer", nullptr, nullptr, "",
                       nullptr};
const UrlSchemeRegistration kPrintRegistration(kPrint);

}  // namespace

// The C interface of print jobs: handles are CPrintJob pointers kept in the process-wide
// list (PrintLocks.hpp); every call but the open calls and OrvEnumPrinter checks that
// its handle is in that list.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "frame/DebugTrace.hpp"
#include "frame/ExportEdge.hpp"
#include "orvnotify/CPrintJob.hpp"
#include "orvnotify/orvnotify_print.h"
#include "source/notify/print/PrintLocks.hpp"

namespace {

// Turns plain C calls into work on a CPrintJob. An open call builds the job privately, adds its
// columns and registers it only once it is complete, so a refused open leaves nothing in the list.
// Later calls look the handle up and run inside ExportEdge, answering with an int code. Rows
// collect in the job, which prints them once enough are held, so a row call can return a printing
// result. Closing prints what remains and deletes the job, after which its handle is no longer
// found.
constexpr unsigned kMaxVarColumns = 99;     // OpenPrinterNotify
constexpr unsigned kMaxArrayColumns = 100;  // OpenPrinterNotifyNew
constexpr unsigned kMaxRowsPerNotify = 1000;
constexpr unsigned long kMaxMargin = 50;

// Compares addresses only and never dereferences the handle, so a closed or foreign pointer yields
// null instead of being read.
CPrintJob* FindJob(void* handle) {
  if (handle == nullptr) return nullptr;
  CLockGuard guard(&PrintJobListLock());
  guard.Acquire();
  std::vector<CPrintJob*>& list = PrintJobList();
  auto it = std::find(list.begin(), list.end(), static_cast<CPrintJob*>(handle));
  return it == list.end() ? nullptr : *it;
}

// Hands the job to the list and the caller. Out of memory in the list leaves the job
// with the caller's unique_ptr, which deletes it.
int Register(std::unique_ptr<CPrintJob> job, void** handle) {
  CLockGuard guard(&PrintJobListLock());
  guard.Acquire();
  PrintJobList().push_back(job.get());
  *handle = job.release();
  return 0;
}

bool Forget(void* handle) {
  CLockGuard guard(&PrintJobListLock());
  guard.Acquire();
  std::vector<CPrintJob*>& list = PrintJobList();
  auto it = std::find(list.begin(), list.end(), static_cast<CPrintJob*>(handle));
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

// Runs f on the job behind handle; ORV_PRINT_INVALID_PARAMETER for an unknown handle.
template <typename F>
int WithJob(void* handle, F f) {
  // The lookup and f both run inside ExportEdge, with ORV_PRINT_NO_MEMORY as its failure value; f
  // has to return an int code.
  return ExportEdge(ORV_PRINT_NO_MEMORY, [&] {
    CPrintJob* job = FindJob(handle);
    return job ? f(*job) : ORV_PRINT_INVALID_PARAMETER;
  });
}

// Clears *handle once both pointers are present, so a later refusal, such as too many columns,
// leaves the caller with null, which FindJob rejects. With a null printerName, *handle keeps its
// old value.
bool OpenArgumentsValid(const char* printerName, void** handle) {
  if (handle == nullptr || printerName == nullptr) {
    DebugTrace(ORV_TRACE_ERROR, "OpenPrinterNotify", "Invalid Parameter!\n");
    return false;
  }
  *handle = nullptr;
  return true;
}

// OpenPrinterNotify's column list: title and width pairs; a zero width skips its column.
int OpenWithListedColumns(const char* printerName, void** handle, unsigned int columnCount, va_list& args) {
  if (!OpenArgumentsValid(printerName, handle)) return ORV_PRINT_INVALID_PARAMETER;
  // Too many columns is refused before any argument is read: the list holds only what
  // the caller passed.
  if (columnCount > kMaxVarColumns) return ORV_PRINT_BAD_COLUMNS;
  auto job = std::make_unique<CPrintJob>(printerName);
  for (unsigned i = 0; i < columnCount; ++i) {
    const char* title = va_arg(args, const char*);
    // Each width is read as unsigned long, so the caller must pass exactly that type; a plain int
    // literal does not match what va_arg reads.
    unsigned long width = va_arg(args, unsigned long);
    if (title == nullptr) {
      DebugTrace(ORV_TRACE_ERROR, "OpenPrinterNotify", "va_list parameter error!\n");
      return ORV_PRINT_INVALID_PARAMETER;
    }
    // The pair has already been consumed, so skipping it keeps the list in step. Widths 20, 0 and
    // 15 give a job of two columns, and each later row then needs two values.
    if (width != 0) job->AddColumn(title, width);
  }
  return Register(std::move(job), handle);
}

int OpenWithColumnArray(const char* printerName, void** handle, unsigned int columnCount,
                        const ORV_PrintColumn* columns) {
  if (!OpenArgumentsValid(printerName, handle)) return ORV_PRINT_INVALID_PARAMETER;
  // A null array is accepted only with a count of 0; 100 columns pass and 101 are refused.
  if (columnCount > kMaxArrayColumns || (columnCount > 0 && columns == nullptr)) return ORV_PRINT_BAD_COLUMNS;
  auto job = std::make_unique<CPrintJob>(printerName);
  for (unsigned i = 0; i < columnCount; ++i) {
    // Unlike the listed form, a zero width here refuses the whole open. The early return destroys
    // the unregistered job through its unique_ptr.
    if (columns[i].title == nullptr || columns[i].width == 0 ||
        job->AddColumn(columns[i].title, columns[i].width) != 0)
      return ORV_PRINT_BAD_COLUMNS;
  }
  return Register(std::move(job), handle);
}

// DoPrinterNotify's row: one text per column of the job behind handle.
int AddListedRow(void* handle, va_list& args) {
  CPrintJob* job = FindJob(handle);
  if (!job) return ORV_PRINT_INVALID_PARAMETER;
  // The job's own column count decides how many arguments are read, so the caller must pass at
  // least that many strings; columns skipped at opening do not count.
  unsigned long count = job->GetColumn();
  if (count == 0) return ORV_PRINT_NO_COLUMNS;
  std::vector<const char*> values(count);
  for (unsigned long i = 0; i < count; ++i) values[i] = va_arg(args, const char*);
  // Checked here so that a null text answers ORV_PRINT_BAD_COLUMNS; AddRow would answer
  // ORV_PRINT_INVALID_PARAMETER, as DoPrinterNotifyNew does.
  for (const char* v : values)
    if (v == nullptr) return ORV_PRINT_BAD_COLUMNS;
  return job->AddRow(values.data(), static_cast<int>(count));
}

}  // namespace

extern "C" {

ORVNOTIFY_API int OrvEnumPrinter(char* buffer, unsigned long size, unsigned long* count) {
  return ExportEdge(0, [&] { return CPrintJob::EnumPrinter(buffer, size, count); });
}

ORVNOTIFY_API int OpenPrinterNotify(const char* printerName, void** handle, unsigned int columnCount, ...) {
  va_list args;
  va_start(args, columnCount);
  // va_start and va_end must stay in this variadic function, so the lambda only borrows args and
  // va_end follows once ExportEdge has returned.
  int rc = ExportEdge(ORV_PRINT_NO_MEMORY,
                      [&] { return OpenWithListedColumns(printerName, handle, columnCount, args); });
  va_end(args);
  return rc;
}

ORVNOTIFY_API int OpenPrinterNotifyNew(const char* printerName, void** handle, unsigned int columnCount,
                                       const ORV_PrintColumn* columns) {
  return ExportEdge(ORV_PRINT_NO_MEMORY,
                    [&] { return OpenWithColumnArray(printerName, handle, columnCount, columns); });
}

ORVNOTIFY_API int SetPrinterNotifyTitle(void* handle, const char* title) {
  return WithJob(handle, [&](CPrintJob& job) {
    // The cast gives both returns of the lambda the type int, which its deduced return type
    // requires.
    if (title == nullptr) return static_cast<int>(ORV_PRINT_INVALID_PARAMETER);
    job.SetTitle(title);
    return 0;
  });
}

ORVNOTIFY_API int SetPrinterNotifyRowsPerNotify(void* handle, unsigned int rows) {
  // Clamps without an error: 5000 is stored as 1000. 0 passes through, and AddRow then buffers no
  // new rows.
  return WithJob(handle, [&](CPrintJob& job) { return job.SetRowNum(std::min(rows, kMaxRowsPerNotify)), 0; });
}

ORVNOTIFY_API int SetPrinterNotifyFont(void* handle, const char* face, unsigned long size) {
  return WithJob(handle, [&](CPrintJob& job) {
    if (face == nullptr) return static_cast<int>(ORV_PRINT_INVALID_PARAMETER);
    job.SetFont(face, size);
    return 0;
  });
}

ORVNOTIFY_API int SetPrinterNotifyColTitleFontBold(void* handle, int bold) {
  return WithJob(handle, [&](CPrintJob& job) { return job.SetColTitleFontBold(bold), 0; });
}
ORVNOTIFY_API int SetPrinterNotifyPrintFrame(void* handle, int frame) {
  return WithJob(handle, [&](CPrintJob& job) { return job.SetPrintFrame(frame), 0; });
}
ORVNOTIFY_API int SetPrinterNotifyPrintIndex(void* handle, int index) {
  return WithJob(handle, [&](CPrintJob& job) { return job.SetPrintIndex(index), 0; });
}
ORVNOTIFY_API int SetPrinterNotifyPrintPageNum(void* handle, int pageNumbers) {
  return WithJob(handle, [&](CPrintJob& job) { return job.SetPrintPageNum(pageNumbers), 0; });
}
ORVNOTIFY_API int SetPrinterNotifyPrintTime(void* handle, int time) {
  return WithJob(handle, [&](CPrintJob& job) { return job.SetPrintTime(time), 0; });
}
ORVNOTIFY_API int SetPrinterNotifyMargin(void* handle, unsigned long margin) {
  // A margin of 80 is stored as 50 and the call still answers 0.
  return WithJob(handle, [&](CPrintJob& job) { return job.SetMargin(std::min(margin, kMaxMargin)), 0; });
}
ORVNOTIFY_API int SetPrinterNotifyPageSize(void* handle, unsigned long width, unsigned long height) {
  return WithJob(handle, [&](CPrintJob& job) { return job.SetPageSize(width, height), 0; });
}

ORVNOTIFY_API int PrinterNotifyFlushBuffer(void* handle) {
  // An empty buffer answers 0 without starting a print.
  return WithJob(handle, [&](CPrintJob& job) { return job.GetRowDataSize() == 0 ? 0 : job.FlushOutToPrinter(); });
}

ORVNOTIFY_API int DoPrinterNotify(void* handle, ...) {
  va_list args;
  va_start(args, handle);
  int rc = ExportEdge(ORV_PRINT_NO_MEMORY, [&] { return AddListedRow(handle, args); });
  va_end(args);
  return rc;
}

ORVNOTIFY_API int DoPrinterNotifyNew(void* handle, int count, const char** values) {
  // With 10 rows per print, the tenth buffered row triggers the printing, and its result is
  // returned here.
  return WithJob(handle, [&](CPrintJob& job) { return job.AddRow(values, count); });
}

ORVNOTIFY_API int ClosePrinterNotify(void* handle) {
  // Flushing comes first because it needs the handle still listed. Its result is what the caller
  // gets, and the job is deleted even when printing failed.
  int result = PrinterNotifyFlushBuffer(handle);
  ExportEdge([&] {
    // Forget succeeds only for a listed handle, so a second close deletes nothing and returns
    // ORV_PRINT_INVALID_PARAMETER from the flush.
    if (Forget(handle)) delete static_cast<CPrintJob*>(handle);
  });
  return result;
}

}  // extern "C"

// CPrintJob: the exported print job; every member forwards to CPrintJobImpl. Without an
// implementation (out of memory) the members that answer give ORV_PRINT_NO_MEMORY.
#include <cstring>
#include <string>
#include <vector>

#include "frame/ExportEdge.hpp"
#include "frame/Locks.hpp"
#include "frame/SharedImpl.hpp"
#include "orvnotify/CPrintJob.hpp"
#include "orvnotify/orvnotify_print.h"
#include "source/notify/print/PrintBackendUse.hpp"
#include "source/notify/print/PrintJobImpl.hpp"
#include "source/notify/print/PrintLocks.hpp"
#include "source/platform/PrintBackend.hpp"

CPrintJobImpl* PrintJobAccess::Impl(CPrintJob* job) { return job ? job->m_impl : nullptr; }

CPrintJob::CPrintJob(const char* printerName)
    : m_impl(ExportEdge(nullptr, [&] { return NewShared<CPrintJobImpl>(printerName); })) {}

// Copies share one implementation (frame/SharedImpl.hpp); the last one deletes it.
CPrintJob::CPrintJob(const CPrintJob& other) : m_impl(ShareImpl(other.m_impl)) {}

CPrintJob& CPrintJob::operator=(const CPrintJob& other) {
  if (this != &other) AssignShared(m_impl, other.m_impl);
  return *this;
}

CPrintJob::~CPrintJob() { DropImpl(m_impl); }

// Setters that run out of memory leave the job as it was.
void CPrintJob::SetTitle(const char* title) {
  if (m_impl) ExportEdge([&] { m_impl->SetTitle(title); });
}
void CPrintJob::SetFont(const char* face, unsigned long size) {
  if (m_impl) ExportEdge([&] { m_impl->SetFont(face, size); });
}
int CPrintJob::AddColumn(const char* title, unsigned long width) {
  if (!m_impl) return ORV_PRINT_NO_MEMORY;
  return ExportEdge(ORV_PRINT_NO_MEMORY, [&] { return m_impl->AddColumn(title, width); });
}
int CPrintJob::AddRow(const char** values, int count) {
  if (!m_impl) return ORV_PRINT_NO_MEMORY;
  return ExportEdge(ORV_PRINT_NO_MEMORY, [&] { return m_impl->AddRow(values, count); });
}
void CPrintJob::SetPrinterName(const char* name) {
  if (m_impl) ExportEdge([&] { m_impl->SetPrinterName(name); });
}
void CPrintJob::SetRowNum(unsigned long rows) {
  if (m_impl) m_impl->SetRowNum(rows);
}
void CPrintJob::SetPageSize(unsigned long width, unsigned long height) {
  if (m_impl) m_impl->SetPageSize(width, height);
}
void CPrintJob::SetColTitleFontBold(int bold) {
  if (m_impl) m_impl->SetColTitleFontBold(bold);
}
void CPrintJob::SetPrintFrame(int frame) {
  if (m_impl) m_impl->SetPrintFrame(frame);
}
void CPrintJob::SetPrintIndex(int index) {
  if (m_impl) m_impl->SetPrintIndex(index);
}
void CPrintJob::SetPrintPageNum(int pageNumbers) {
  if (m_impl) m_impl->SetPrintPageNum(pageNumbers);
}
void CPrintJob::SetPrintTime(int time) {
  if (m_impl) m_impl->SetPrintTime(time);
}
void CPrintJob::SetMargin(unsigned long margin) {
  if (m_impl) m_impl->SetMargin(margin);
}

int CPrintJob::FlushOutToPrinter() {
  if (!m_impl) return ORV_PRINT_NO_MEMORY;
  return ExportEdge(ORV_PRINT_NO_MEMORY, [&] { return m_impl->FlushOutToPrinter(); });
}
unsigned long CPrintJob::GetRowDataSize() { return m_impl ? m_impl->GetRowDataSize() : 0; }
unsigned long CPrintJob::GetColumn() { return m_impl ? m_impl->GetColumn() : 0; }

namespace {

// The queue names, each with its zero byte, then a final zero byte; 1, or 0 when the
// spooler cannot list them.
int ListPrinters(char* buffer, unsigned long size, unsigned long* count) {
  CLockGuard guard(&PrinterLock());
  guard.Acquire();
  const PrintBackend* backend = PrintBackendFor("CPrintJob::EnumPrinter");
  if (backend == nullptr) return 0;
  std::vector<std::string> names;
  if (!backend->listQueues(&names)) return 0;
  // Each name with its zero byte must leave room for the final zero byte.
  unsigned long used = 0, copied = 0;
  for (const std::string& name : names) {
    if (used + name.size() + 1 >= size) break;
    std::memcpy(buffer + used, name.c_str(), name.size() + 1);
    used += name.size() + 1;
    ++copied;
  }
  buffer[used] = '\0';
  *count = copied;
  return 1;
}

}  // namespace

int CPrintJob::EnumPrinter(char* buffer, unsigned long size, unsigned long* count) {
  if (buffer == nullptr || size == 0 || count == nullptr) return 0;
  int listed = ExportEdge(0, [&] { return ListPrinters(buffer, size, count); });
  if (listed == 0) *count = 0;
  return listed;
}

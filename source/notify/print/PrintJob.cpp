// CPrintJob: the exported print job; every member forwards to CPrintJobImpl, and no
// exception leaves it.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "frame/Locks.hpp"
#include "orvnotify/CPrintJob.hpp"
#include "orvnotify/orvnotify_print.h"
#include "source/notify/print/PrintJobImpl.hpp"
#include "source/notify/print/PrintLocks.hpp"
#include "source/platform/Spooler.hpp"

CPrintJobImpl* PrintJobAccess::Impl(CPrintJob* job) { return job ? job->m_impl : nullptr; }

CPrintJob::CPrintJob(const char* printerName) : m_impl(nullptr) {
  try {
    m_impl = new CPrintJobImpl(printerName);
  } catch (...) {
  }
}

CPrintJob::~CPrintJob() { delete m_impl; }

namespace {
// Runs a member that may run out of memory; setters then leave the job as it was.
template <typename F>
int Guarded(CPrintJobImpl* impl, F f) {
  if (!impl) return ORV_PRINT_NO_MEMORY;
  try {
    return f(*impl);
  } catch (...) {
    return ORV_PRINT_NO_MEMORY;
  }
}
}  // namespace

void CPrintJob::SetTitle(const char* title) {
  Guarded(m_impl, [&](CPrintJobImpl& j) { return j.SetTitle(title), 0; });
}
void CPrintJob::SetFont(const char* face, unsigned long size) {
  Guarded(m_impl, [&](CPrintJobImpl& j) { return j.SetFont(face, size), 0; });
}
int CPrintJob::AddColumn(const char* title, unsigned long width) {
  return Guarded(m_impl, [&](CPrintJobImpl& j) { return j.AddColumn(title, width); });
}
int CPrintJob::AddRow(const char** values, int count) {
  return Guarded(m_impl, [&](CPrintJobImpl& j) { return j.AddRow(values, count); });
}
void CPrintJob::SetPrinterName(const char* name) {
  Guarded(m_impl, [&](CPrintJobImpl& j) { return j.SetPrinterName(name), 0; });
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
  return Guarded(m_impl, [&](CPrintJobImpl& j) { return j.FlushOutToPrinter(); });
}
unsigned long CPrintJob::GetRowDataSize() { return m_impl ? m_impl->GetRowDataSize() : 0; }
unsigned long CPrintJob::GetColumn() { return m_impl ? m_impl->GetColumn() : 0; }

int CPrintJob::EnumPrinter(char* buffer, unsigned long size, unsigned long* count) {
  if (buffer == nullptr || size == 0 || count == nullptr) return 0;
  try {
    CLockGuard guard(&PrinterLock());
    guard.Acquire();
    std::vector<std::string> names;
    if (!spooler::ListQueues(&names)) {
      *count = 0;
      return 0;
    }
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
  } catch (...) {
    *count = 0;
    return 0;
  }
}

// CPrintJobImpl: job state, columns and the row buffer.
#include "source/notify/print/PrintJobImpl.hpp"

#include <cstring>

#include "orvnotify/orvnotify_print.h"
#include "source/platform/PrintSurface.hpp"

namespace {

std::string CopyCut(const char* text, size_t max) { return std::string(text, ::strnlen(text, max)); }

}  // namespace

template <typename T>
void CPrintJobImpl::Append(std::vector<T>& list, T value) {
  if (list.size() == list.capacity()) list.reserve(list.size() + kListStep);
  list.push_back(std::move(value));
}

CPrintJobImpl::CPrintJobImpl(const char* printerName) { SetPrinterName(printerName); }

void CPrintJobImpl::SetTitle(const char* title) { m_title = title ? title : kDefaultTitle; }

void CPrintJobImpl::SetFont(const char* face, unsigned long size) {
  m_faceName = face ? CopyCut(face, kFaceNameMax) : kDefaultFace;
  // Stored as given: the C interface passes the size as unsigned long, and -10 arrives
  // as its two's complement.
  m_fontSize = static_cast<int>(size);
}

void CPrintJobImpl::SetPrinterName(const char* name) {
  m_printerName = (name == nullptr || *name == '\0') ? std::string() : CopyCut(name, kPrinterNameMax);
}

int CPrintJobImpl::AddColumn(const char* title, unsigned long width) {
  if (title == nullptr || width == 0 || !m_rows.empty()) return ORV_PRINT_INVALID_PARAMETER;
  Append(m_columnTitles, CopyCut(title, kColumnTitleMax));
  Append(m_columnWidths, width);
  ++m_columnCount;
  return 0;
}

int CPrintJobImpl::AddRow(const char* const* values, int count) {
  if (count < 0 || static_cast<unsigned long>(count) != m_columnCount) return ORV_PRINT_INVALID_PARAMETER;
  if (count > 0 && values == nullptr) return ORV_PRINT_INVALID_PARAMETER;
  for (int i = 0; i < count; ++i)
    if (values[i] == nullptr) return ORV_PRINT_INVALID_PARAMETER;
  // Rows are appended and the buffer printed once it holds rows-per-print rows or more,
  // so lowering rows-per-print below the number already buffered loses no row;
  // rows-per-print 0 buffers nothing.
  if (m_rowsPerPrint > 0) {
    std::vector<std::string> row;
    row.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) row.push_back(CopyCut(values[i], kCellTextMax));
    Append(m_rows, std::move(row));
  }
  if (m_rows.size() >= m_rowsPerPrint) return FlushOutToPrinter();
  return 0;
}

int CPrintJobImpl::FlushOutToPrinter() {
  if (m_rows.empty() || m_columnTitles.empty() || m_columnCount == 0) return 0;
  int result = PrintNotify();
  m_rows.clear();
  return result;
}

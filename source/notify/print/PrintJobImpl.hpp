// CPrintJobImpl: the state of one print job (columns, buffered rows, layout settings)
// and its row-buffer rules. PrintNotify and its drawers (PrintTable.cpp) lay the
// buffered rows out on pages. Not thread-safe: one job is used by one thread at a time;
// printing itself is serialised by the process-wide printer lock (PrintLocks.hpp).
#pragma once

#include <string>
#include <vector>

class CPrintJob;
class PrintSurface;
struct PrintFontSpec;

class CPrintJobImpl {
 public:
  static constexpr size_t kPrinterNameMax = 127;
  static constexpr size_t kFaceNameMax = 31;
  static constexpr size_t kColumnTitleMax = 1024;
  static constexpr size_t kCellTextMax = 8192;
  static constexpr size_t kListStep = 64;  // lists grow by this many entries
  static constexpr const char* kDefaultTitle = "Halvern Notification";
  static constexpr const char* kDefaultFace = "Courier New";

  explicit CPrintJobImpl(const char* printerName = nullptr);

  void SetTitle(const char* title);
  void SetFont(const char* face, unsigned long size);
  int AddColumn(const char* title, unsigned long width);
  int AddRow(const char* const* values, int count);
  void SetPrinterName(const char* name);
  void SetRowNum(unsigned long rows) { m_rowsPerPrint = rows; }
  void SetPageSize(unsigned long width, unsigned long height) {
    m_pageWidth = width;
    m_pageHeight = height;
  }
  void SetColTitleFontBold(int bold) { m_colTitleBold = bold; }
  void SetPrintFrame(int frame) { m_printFrame = frame; }
  void SetPrintIndex(int index) { m_printIndex = index; }
  void SetPrintPageNum(int pageNumbers) { m_printPageNum = pageNumbers; }
  void SetPrintTime(int time) { m_printTime = time; }
  void SetMargin(unsigned long margin) { m_margin = margin; }

  // Prints the buffered rows and empties the buffer whatever the printing returned.
  int FlushOutToPrinter();
  unsigned long GetRowDataSize() const { return static_cast<unsigned long>(m_rows.size()); }
  unsigned long GetColumn() const { return m_columnCount; }

  // Opens the job's queue and prints the buffered rows as one document: 0, -1000002
  // (no device), -1000028 (the spooler refused) or -1000030 (the print module is not
  // installed). Leaves the buffer alone.
  int PrintNotify();
  // The same on a device that is already open (tests pass a recording surface).
  int PrintDocument(PrintSurface& device);

  // Read access for the front end and tests.
  const std::string& PrinterName() const { return m_printerName; }
  const std::string& FaceName() const { return m_faceName; }
  const std::string& Title() const { return m_title; }
  const std::vector<std::string>& ColumnTitles() const { return m_columnTitles; }
  const std::vector<unsigned long>& ColumnWidths() const { return m_columnWidths; }
  const std::vector<std::vector<std::string>>& Rows() const { return m_rows; }
  unsigned long RowsPerPrint() const { return m_rowsPerPrint; }
  int FontSize() const { return m_fontSize; }
  int ColTitleBold() const { return m_colTitleBold; }
  int PrintFrame() const { return m_printFrame; }
  int PrintIndex() const { return m_printIndex; }
  int PrintPageNum() const { return m_printPageNum; }
  int PrintTime() const { return m_printTime; }
  unsigned long Margin() const { return m_margin; }
  unsigned long PageWidth() const { return m_pageWidth; }
  unsigned long PageHeight() const { return m_pageHeight; }
  int LeftEdge() const { return m_leftEdge; }

 private:
  struct Page;  // the geometry of one print (PrintTable.cpp)

  template <typename T>
  static void Append(std::vector<T>& list, T value);

  int PrintColTitle(PrintSurface& device, const Page& page, int x, int y, int width, int* height);
  void PrintHeader(PrintSurface& device, const Page& page, int x, int width, int height, int pageIndex);
  void PrintPageNumber(PrintSurface& device, const Page& page, int x, int y, int width, int height,
                       int pageIndex);
  void PrintIndexCell(PrintSurface& device, const Page& page, int x, int y, int width, int height,
                      const std::string& text);
  int MeasureRow(PrintSurface& device, const Page& page, const std::vector<std::string>& row);
  void PrintRow(PrintSurface& device, const Page& page, int x, int y, int height,
                const std::vector<std::string>& row);
  void PrintCell(PrintSurface& device, const Page& page, int x, int y, int width, int height,
                 const std::string& text);

  std::string m_printerName;
  std::string m_faceName = kDefaultFace;
  std::string m_title = kDefaultTitle;
  unsigned long m_columnCount = 0;
  std::vector<std::string> m_columnTitles;
  std::vector<unsigned long> m_columnWidths;
  std::vector<std::vector<std::string>> m_rows;
  unsigned long m_rowsPerPrint = 10;
  int m_fontSize = -10;
  int m_colTitleBold = 1;
  int m_printFrame = 1;
  int m_printIndex = 0;
  int m_printPageNum = 1;
  int m_printTime = 1;
  unsigned long m_margin = 10;
  unsigned long m_pageWidth = 75;
  unsigned long m_pageHeight = 62;
  int m_leftEdge = 0;
};

// The implementation behind an exported job (for the C interface's tests).
struct PrintJobAccess {
  static CPrintJobImpl* Impl(CPrintJob* job);
};

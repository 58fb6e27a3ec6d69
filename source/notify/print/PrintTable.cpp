// CPrintJobImpl::PrintNotify: lays the buffered rows out as a table on pages. Every page
// has a header band (title, time stamp), a row of column titles, the rows that fit and a
// page number at the foot; a row that does not fit on the rest of a page starts a new
// one. Geometry in device pixels; the rules are in PrintLayout.hpp.
#include <algorithm>
#include <string>

#include "frame/DebugTrace.hpp"
#include "orvnotify/orvnotify_print.h"
#include "source/notify/print/PrintBackendUse.hpp"
#include "source/notify/print/PrintJobImpl.hpp"
#include "source/notify/print/PrintLayout.hpp"
#include "source/notify/print/PrintLocks.hpp"
#include "source/platform/Locale.hpp"
#include "source/platform/PrintBackend.hpp"
#include "source/platform/PrintSurface.hpp"

namespace pl = printlayout;

namespace {
const char* const kPrintLabel = "CPrintJobImpl::PrintNotify";
constexpr size_t kDocumentNameMax = 127;
}  // namespace

// Geometry that the drawing methods share within one document. PrintDocument fills most of it
// once, but works out indexWidth and columns again on each page, after the base font is selected.
struct CPrintJobImpl::Page {
  int hr = 0, vr = 0;
  int u = 0;
  int margin = 0;
  int contentWidth = 0;  // CW
  int indexWidth = 0;    // IW
  std::vector<int> columns;
  PrintFontSpec base;
  int baseLine = 0;  // line unit of the base font
};

// The guard is taken before the backend is looked up and stays in scope while the whole document
// is drawn. The device is declared after it, so it is destroyed first. An empty printer name
// leaves the device null and ends in ORV_PRINT_NO_DEVICE.
int CPrintJobImpl::PrintNotify() {
  CLockGuard guard(&PrinterLock());
  guard.Acquire();
  std::unique_ptr<PrintSurface> device;
  if (!m_printerName.empty()) {
    const PrintBackend* backend = PrintBackendFor(kPrintLabel);
    if (backend == nullptr) return ORV_PRINT_NOT_INSTALLED;
    device = backend->openSurface(m_printerName);
  }
  if (!device) {
    DebugTrace(ORV_TRACE_ERROR, kPrintLabel, "GetPrinterDC failed\n");
    return ORV_PRINT_NO_DEVICE;
  }
  return PrintDocument(*device);
}

// Sets up fonts and geometry, then draws page by page until the rows run out. A refused start or
// end of the document or of a page returns ORV_PRINT_SPOOLER_REFUSED at once; 0 means that
// EndDocument succeeded too.
int CPrintJobImpl::PrintDocument(PrintSurface& device) {
  Page page;
  page.hr = device.PrintableWidth();
  page.vr = device.PrintableHeight();
  page.u = pl::Unit(page.vr);
  const int u = page.u;
  const int tableWidth = pl::TableWidth(page.hr);

  page.base = {m_faceName, pl::FontHeight(m_fontSize, u, 1, page.vr), pl::kBaseWeight};
  if (!device.SelectFont(page.base)) {
    DebugTrace(ORV_TRACE_WARN, kPrintLabel, "Fail to create font,use default instead\n");
    // The member changes as well as page.base, because PrintHeader and PrintColTitle build their
    // own fonts from m_faceName. The height is kept, so the line unit below holds for either face.
    m_faceName = kDefaultFace;
    page.base.face = m_faceName;
  }
  page.baseLine = pl::LineUnit(page.base.height, u);

  if (device.StartDocument(m_title.substr(0, kDocumentNameMax)) < 1) {
    DebugTrace(ORV_TRACE_ERROR, kPrintLabel, "StartDoc failed, errno=%d\n", device.LastError());
    return ORV_PRINT_SPOOLER_REFUSED;
  }

  bool forced = false;
  page.margin = pl::Margin(m_margin, u, tableWidth, m_columnCount, m_printIndex != 0, &forced);
  if (forced) DebugTrace(ORV_TRACE_WARN, kPrintLabel, "Margin is too large,Forced to 0\n");
  // PrintCell compares against this edge to decide which cells draw a left line, so it must be set
  // before the first cell.
  m_leftEdge = page.margin;
  page.contentWidth = tableWidth - 2 * page.margin;
  const int footer = pl::FooterHeight(page.vr, m_printPageNum != 0);
  const int bottom = page.vr - footer;
  // The pen is half a unit wide but at least one pixel: a height of 6600 gives u 7 and a pen of 3,
  // while a u of 0 or 1 still gives 1.
  device.SelectFramePen(std::max(u / 2, 1), !LocaleHidesFrames());

  int pageIndex = 0;
  if (!device.StartPage()) {
    DebugTrace(ORV_TRACE_ERROR, kPrintLabel, "StartPage %d failed, errno=%d\n", pageIndex + 1, device.LastError());
    return ORV_PRINT_SPOOLER_REFUSED;
  }
  // Index of the first row not yet printed. It carries over from page to page, so a row that did
  // not fit is measured again on the next one. With no rows, a single page with header and titles
  // comes out.
  size_t next = 0;
  for (;;) {
    DebugTrace(ORV_TRACE_INFO, kPrintLabel, "Start to print page %d\n", pageIndex + 1);
    const int band = pl::HeaderBandHeight(page.vr, pageIndex);
    PrintHeader(device, page, page.margin, page.contentWidth, band, pageIndex);
    int y = band;

    // PrintHeader may leave the larger title font selected, and the index width has to be measured
    // in the font that prints the numbers.
    device.SelectFont(page.base);
    page.indexWidth = m_printIndex ? device.TextWidth(pl::IndexSampleText(m_rows.size())) : 0;
    page.columns = pl::ColumnWidths(m_columnWidths, page.contentWidth - page.indexWidth);
    int titleHeight = 0;
    // The title height is known only after this call; the index cell beside the titles and the
    // first row below them both depend on it.
    PrintColTitle(device, page, page.margin + page.indexWidth, y, page.contentWidth - page.indexWidth,
                  &titleHeight);
    PrintIndexCell(device, page, page.margin, y, page.indexWidth, titleHeight, std::string());
    y += titleHeight;

    if (m_printPageNum) PrintPageNumber(device, page, page.margin, page.vr - footer, page.contentWidth, footer, pageIndex);

    bool feed = false;
    bool firstOnPage = true;
    while (next < m_rows.size()) {
      const std::vector<std::string>& row = m_rows[next];
      int height = MeasureRow(device, page, row);
      // A row that would end exactly on the bottom edge also moves on: with bottom 6435, y 6300
      // and height 135 the sum is 6435, and a new page is fed.
      if (y + height >= bottom) {
        if (!firstOnPage) {
          feed = true;
          break;
        }
        DebugTrace(ORV_TRACE_INFO, kPrintLabel, "A row Exceeds one page, print it anyway\n");
        // A row too tall even as the first on its page is cut to the space left. Feeding again
        // instead would never end, since the next page would have the same trouble. y then equals
        // bottom, so a following row starts a new page.
        height = bottom - y;
      }
      // Numbers run from 1 through the whole job and do not restart on a new page.
      PrintIndexCell(device, page, page.margin, y, page.indexWidth, height, std::to_string(next + 1));
      PrintRow(device, page, page.margin + page.indexWidth, y, height, row);
      y += height;
      ++next;
      firstOnPage = false;
    }
    // Without a feed request the inner loop ended because the rows ran out; the last page is then
    // still open and is ended after the loop.
    if (!feed) break;

    if (!device.EndPage()) {
      DebugTrace(ORV_TRACE_ERROR, kPrintLabel, "EndPage failed\n");
      return ORV_PRINT_SPOOLER_REFUSED;
    }
    DebugTrace(ORV_TRACE_INFO, kPrintLabel, "The left space is not enough for current row, feed a page\n");
    ++pageIndex;
    if (!device.StartPage()) {
      DebugTrace(ORV_TRACE_ERROR, kPrintLabel, "StartPage %d failed, errno=%d\n", pageIndex + 1,
                 device.LastError());
      return ORV_PRINT_SPOOLER_REFUSED;
    }
  }

  if (!device.EndPage()) return ORV_PRINT_SPOOLER_REFUSED;
  // A document the spooler did not take in full is a failed print, not a printed one.
  if (!device.EndDocument()) {
    DebugTrace(ORV_TRACE_ERROR, kPrintLabel, "EndDoc failed, errno=%d\n", device.LastError());
    return ORV_PRINT_SPOOLER_REFUSED;
  }
  return 0;
}

void CPrintJobImpl::PrintHeader(PrintSurface& device, const Page& page, int x, int width, int height,
                                int pageIndex) {
  const int u = page.u;
  const PrintRect band{x, 0, x + width, height};
  // The bottom side of this frame serves as the top line of the first page's column titles, as
  // PrintCell draws none. Its right side, x + width - 1, meets the last column's line because
  // ColumnWidths fills one pixel less than the area.
  if (pageIndex == 0 && m_printFrame) device.DrawRectangle({x, 0, x + width - 1, height});
  const PrintRect inner{x + 1, 1, x + width - 1, height};
  if (pageIndex == 0) {
    PrintFontSpec title{m_faceName, pl::FontHeight(m_fontSize, u, 2, page.vr), pl::kTitleWeight};
    device.SelectFont(title);
    device.DrawText(m_title, inner, kTextCenter | kTextVCenter | kTextSingleLine | kTextEndEllipsis, inner);
  } else {
    device.SelectFont(page.base);
    const PrintRect text{inner.left + u, inner.top + u, inner.right - u, inner.bottom - u};
    device.DrawText(m_title, text, kTextLeft | kTextBottom | kTextSingleLine | kTextEndEllipsis, band);
  }
  if (m_printTime) {
    // On the first page the title font is still selected here, so the base font has to be chosen
    // again for the time stamp.
    device.SelectFont(page.base);
    const PrintRect text{x + u, u, x + width - u, height - u};
    device.DrawText(pl::TimeStampNow(), text, kTextRight | kTextBottom | kTextSingleLine, band);
  }
}

int CPrintJobImpl::PrintColTitle(PrintSurface& device, const Page& page, int x, int y, int width,
                                 int* height) {
  (void)width;
  const int u = page.u;
  // Only the weight can differ from the base font; the height is the same, so the line unit
  // computed below equals page.baseLine.
  PrintFontSpec font{m_faceName, page.base.height, m_colTitleBold ? pl::kTitleWeight : pl::kBaseWeight};
  device.SelectFont(font);
  const int line = pl::LineUnit(font.height, u);
  // The smallest of the three counts bounds both loops, so neither the titles nor the widths are
  // read past their end when they disagree. A count of 0 draws nothing and gives height 0.
  const size_t count = std::min({static_cast<size_t>(m_columnCount), m_columnTitles.size(), page.columns.size()});
  int tallest = 0;
  // All titles are measured before one is drawn, because each cell gets the height of the tallest.
  for (size_t i = 0; i < count; ++i) {
    int textHeight = device.WrappedTextHeight(m_columnTitles[i], page.columns[i]);
    tallest = std::max(tallest, pl::TitleCellHeight(textHeight, line));
  }
  DebugTrace(ORV_TRACE_INFO, "CPrintJobImpl::PrintColTitle", "Max Height of Column Title=%d\n", tallest);
  int cx = x;
  for (size_t i = 0; i < count; ++i) {
    PrintCell(device, page, cx, y, page.columns[i], tallest, m_columnTitles[i]);
    cx += page.columns[i];
  }
  *height = tallest;
  return y + tallest;
}

void CPrintJobImpl::PrintPageNumber(PrintSurface& device, const Page& page, int x, int y, int width, int height,
                                    int pageIndex) {
  const int u = page.u;
  device.SelectFont(page.base);
  const PrintRect footer{x, y, x + width, y + height};
  const PrintRect text{x + u, y + u, x + width - u, y + height - u};
  device.DrawText(std::to_string(pageIndex + 1), text, kTextCenter | kTextBottom | kTextSingleLine, footer);
}

void CPrintJobImpl::PrintIndexCell(PrintSurface& device, const Page& page, int x, int y, int width, int height,
                                   const std::string& text) {
  // Callers invoke this without checking the setting; with the index off, indexWidth is 0 and
  // nothing may be drawn.
  if (!m_printIndex) return;
  device.SelectFont(page.base);
  PrintCell(device, page, x, y, width, height, text);
}

int CPrintJobImpl::MeasureRow(PrintSurface& device, const Page& page, const std::vector<std::string>& row) {
  const int u = page.u;
  // Heights depend on the selected font, and PrintColTitle may have left the bold one in place.
  device.SelectFont(page.base);
  int tallest = 0;
  const size_t count = std::min(row.size(), page.columns.size());
  for (size_t i = 0; i < count; ++i) {
    // The width is reduced by u on both sides to match the inset that PrintCell gives the text.
    int textHeight = device.WrappedTextHeight(row[i], page.columns[i] - 2 * u);
    // With a line unit of 100 and u 7, a text height of 250 gives 3 × 100 + 14 = 314.
    tallest = std::max(tallest, pl::DataCellHeight(textHeight, page.baseLine, u));
  }
  return tallest;
}

void CPrintJobImpl::PrintRow(PrintSurface& device, const Page& page, int x, int y, int height,
                             const std::vector<std::string>& row) {
  device.SelectFont(page.base);
  const size_t count = std::min(row.size(), page.columns.size());
  for (size_t i = 0; i < count; ++i) {
    PrintCell(device, page, x, y, page.columns[i], height, row[i]);
    x += page.columns[i];
  }
}

void CPrintJobImpl::PrintCell(PrintSurface& device, const Page& page, int x, int y, int width, int height,
                              const std::string& text) {
  const int u = page.u;
  if (m_printFrame) {
    // No top line: a cell's top is the bottom line of the cell above it.
    device.MoveTo(x + width, y);
    device.LineTo(x + width, y + height);
    device.LineTo(x, y + height);
    // The pen now stands at the bottom left corner, so one more line draws the left side. Only
    // cells at the table's left edge need it; the others share the right line of their neighbour.
    if (x <= m_leftEdge) device.LineTo(x, y);
  }
  PrintRect rect{x + u, y + u, x + width - u, y + height - u};
  // With left 10, right 115 and an average width of 10, the remainder 5 is taken off and right
  // becomes 110.
  rect.right = pl::SnapTextRight(rect.left, rect.right, device.AverageCharWidth());
  device.DrawText(text, rect, kTextLeft | kTextWordBreak | kTextEndEllipsis, {x, y, x + width, y + height});
}

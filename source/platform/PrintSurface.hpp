// PrintSurface: the drawing device of a print, shaped like a printer device context:
// device-pixel coordinates with the origin at the top-left of the printable area, fonts
// and a frame pen selected into it, text measured and drawn in rectangles, and the
// document and page brackets. The print module (modules/print) makes one for a spooler
// queue (cairo and pango draw a PDF at 600 dpi that goes to the queue). Not thread-safe.
#pragma once

#include <memory>
#include <string>

struct PrintFontSpec {
  std::string face;
  int height = 0;  // pixels; negative: character (em) height, positive: cell height
  int weight = 500;
};

struct PrintRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Text placement flags of DrawText.
enum PrintTextFlags : unsigned {
  kTextLeft = 0,
  kTextCenter = 1u << 0,
  kTextRight = 1u << 1,
  kTextVCenter = 1u << 2,  // single line only
  kTextBottom = 1u << 3,   // single line only
  kTextSingleLine = 1u << 4,
  kTextWordBreak = 1u << 5,  // wrap at word boundaries, breaking words longer than a line
  kTextEndEllipsis = 1u << 6,
};

class PrintSurface {
 public:
  virtual ~PrintSurface() = default;

  virtual int PrintableWidth() const = 0;   // HR
  virtual int PrintableHeight() const = 0;  // VR

  // Makes (or reuses) and selects a font; false when it cannot be made.
  virtual bool SelectFont(const PrintFontSpec& font) = 0;
  // Solid inside-frame pen of the given width in red; invisible draws nothing.
  virtual void SelectFramePen(int width, bool visible) = 0;

  virtual int TextWidth(const std::string& text) = 0;  // one line in the current font
  virtual int WrappedTextHeight(const std::string& text, int width) = 0;
  virtual int AverageCharWidth() = 0;

  // Draws within text with flags; nothing outside clip is painted.
  virtual void DrawText(const std::string& text, const PrintRect& rect, unsigned flags,
                        const PrintRect& clip) = 0;
  // Outline from (left, top) to (right, bottom) with the frame pen.
  virtual void DrawRectangle(const PrintRect& rect) = 0;
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;

  // Document and pages; StartDocument returns a job number above 0 on success.
  virtual int StartDocument(const std::string& name) = 0;
  virtual bool StartPage() = 0;
  virtual bool EndPage() = 0;
  virtual bool EndDocument() = 0;
  // The platform's code of the last failure, for the trace.
  virtual int LastError() const = 0;
};


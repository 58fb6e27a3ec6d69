// PrintSurface on cairo and pango: the table is drawn in device pixels at 600 dpi into a
// PDF (ISO 32000) whose bytes stream to the spooler job as each page ends. The page is the
// queue's default media; the pixel origin is the top-left of its printable area.
#include "modules/print/PrintSurfaceCairo.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <vector>

#include "modules/print/Spooler.hpp"

namespace {

// Turns drawing calls given in printer pixels into PDF pages and hands the bytes to a SpoolJob.
// SelectFont, the measuring methods and the pen setters need no document, so a caller can lay out
// first. Drawing then runs StartDocument, StartPage, draw, EndPage for each page, and EndDocument;
// calls out of that order return failure or draw nothing. Measuring and drawing both build their
// text through NewLayout, which keeps their sizes in agreement. Output errors surface in
// WriteToJob, where they latch, and Broken reports them at page and document ends.
constexpr double kDotsPerInch = 600.0;
constexpr double kPointsPerInch = 72.0;
constexpr int kDefaultFontPixels = 100;  // a font of height 0: 12 points at 600 dpi

// Truncates to whole pixels: an A4 width of 21000 gives 21000 / 2540 * 600 = 4960.6, so 4960.
int HundredthsMmToPixels(int v) { return static_cast<int>(v / 2540.0 * kDotsPerInch); }
// Stays fractional because PDF page sizes may be: 21000 gives 595.28 points.
double HundredthsMmToPoints(int v) { return v / 2540.0 * kPointsPerInch; }

// Pango takes UTF-8 only: valid sequences pass, any other byte is read as Latin-1.
std::string ToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    // The validator returns -1 for an invalid sequence and -2 for one cut off by the end of the
    // text. Both take the single-byte path, so the loop advances by at least one byte each time
    // and cannot stall.
    gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || c == 0) {
      unsigned char b = static_cast<unsigned char>(*p++);
      if (b < 0x80) {
        out += static_cast<char>(b);
      } else {
        // Two-byte UTF-8 form of a Latin-1 byte: 0xE9 becomes 0xC3 0xA9.
        out += static_cast<char>(0xC0 | (b >> 6));
        out += static_cast<char>(0x80 | (b & 0x3F));
      }
      continue;
    }
    const char* next = g_utf8_next_char(p);
    out.append(p, next);
    p = next;
  }
  return out;
}

// A plain struct whose copies share the description pointer. Once pushed into m_fonts it belongs
// to the surface, whose destructor frees it once.
struct LoadedFont {
  PrintFontSpec spec;
  PangoFontDescription* description = nullptr;
  int averageCharWidth = 0;
};

class CairoPdfSurface : public PrintSurface {
 public:
  explicit CairoPdfSurface(std::unique_ptr<SpoolJob> job) : m_job(std::move(job)) {
    const SpoolMedia& media = m_job->Media();
    // The margins are subtracted before the conversion, so the size is rounded once.
    // PrintableWidth and PrintableHeight exclude the margins, while the PDF page made in
    // StartDocument includes them.
    m_width = HundredthsMmToPixels(media.width - media.left - media.right);
    m_height = HundredthsMmToPixels(media.length - media.top - media.bottom);
    m_originX = HundredthsMmToPixels(media.left);
    m_originY = HundredthsMmToPixels(media.top);
    m_fontMap = pango_cairo_font_map_new();
    m_context = pango_font_map_create_context(m_fontMap);
    // Unhinted metrics: text measures the same at any resolution.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(m_context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(m_context, kPointsPerInch);
  }

  // Destroying an unfinished PDF surface finishes it, which can still call WriteToJob. That works
  // because m_job is a member and outlives this body; the job is destroyed afterwards.
  ~CairoPdfSurface() override {
    if (m_cr) cairo_destroy(m_cr);
    if (m_surface) cairo_surface_destroy(m_surface);
    for (LoadedFont& f : m_fonts) pango_font_description_free(f.description);
    g_object_unref(m_context);
    g_object_unref(m_fontMap);
  }

  int PrintableWidth() const override { return m_width; }
  int PrintableHeight() const override { return m_height; }

  // Fonts are cached by face, height and weight, so selecting one again only changes m_current. On
  // failure the previous selection stays in force.
  bool SelectFont(const PrintFontSpec& spec) override {
    for (size_t i = 0; i < m_fonts.size(); ++i) {
      const PrintFontSpec& s = m_fonts[i].spec;
      if (s.face == spec.face && s.height == spec.height && s.weight == spec.weight) {
        m_current = static_cast<int>(i);
        return true;
      }
    }
    LoadedFont font;
    font.spec = spec;
    font.description = pango_font_description_new();
    pango_font_description_set_family(font.description, ToUtf8(spec.face).c_str());
    pango_font_description_set_weight(font.description, static_cast<PangoWeight>(spec.weight));
    pango_font_description_set_style(font.description, PANGO_STYLE_NORMAL);
    // A negative height gives the em size directly: -80 means 80 pixels. Zero takes the default
    // and, not being positive, skips the cell scaling below.
    int em = spec.height < 0 ? -spec.height : spec.height;
    if (em == 0) em = kDefaultFontPixels;
    pango_font_description_set_absolute_size(font.description, static_cast<double>(em) * PANGO_SCALE);
    PangoFont* loaded = pango_font_map_load_font(m_fontMap, m_context, font.description);
    if (!loaded) {
      pango_font_description_free(font.description);
      return false;
    }
    PangoFontMetrics* metrics = pango_font_get_metrics(loaded, nullptr);
    if (spec.height > 0) {
      // A positive height is the cell height (ascent + descent), as printers count it.
      int cell = pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics);
      if (cell > 0) {
        // The cell is in Pango units at size em, so the size shrinks by the ratio of wanted to
        // measured cell. For height 100 with a measured cell of 125 pixels (128000 units): 100 *
        // 100 * 1024 / 128000 = 80 pixels, whose cell is about 100.
        double scaled = static_cast<double>(em) * em * PANGO_SCALE / cell;
        pango_font_description_set_absolute_size(font.description, scaled * PANGO_SCALE);
        pango_font_metrics_unref(metrics);
        g_object_unref(loaded);
        // Loaded again so that the average width below is measured at the scaled size, not at the
        // first guess.
        loaded = pango_font_map_load_font(m_fontMap, m_context, font.description);
        if (!loaded) {
          pango_font_description_free(font.description);
          return false;
        }
        metrics = pango_font_get_metrics(loaded, nullptr);
      }
    }
    font.averageCharWidth = pango_font_metrics_get_approximate_char_width(metrics) / PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    g_object_unref(loaded);
    m_fonts.push_back(font);
    // An index rather than a pointer, since push_back may move the elements.
    m_current = static_cast<int>(m_fonts.size() - 1);
    return true;
  }

  void SelectFramePen(int width, bool visible) override {
    m_penWidth = width < 1 ? 1 : width;
    m_penVisible = visible;
  }

  int TextWidth(const std::string& text) override {
    PangoLayout* layout = NewLayout(text);
    // Line breaks in the text do not start a new line here, as in DrawText with kTextSingleLine,
    // so the width is that of one line.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    return w;
  }

  // Uses the same width and wrap mode as DrawText with kTextWordBreak, so the height returned is
  // the height that text will take. A word wider than the line is broken inside the word.
  int WrappedTextHeight(const std::string& text, int width) override {
    PangoLayout* layout = NewLayout(text);
    // Pango reads a negative width as no limit, which would turn wrapping off, hence the minimum
    // of 1.
    pango_layout_set_width(layout, (width < 1 ? 1 : width) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    return h;
  }

  int AverageCharWidth() override { return m_current >= 0 ? m_fonts[m_current].averageCharWidth : 0; }

  void DrawText(const std::string& text, const PrintRect& rect, unsigned flags, const PrintRect& clip) override {
    if (!m_pageOpen) return;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || clip.right <= clip.left || clip.bottom <= clip.top) return;
    PangoLayout* layout = NewLayout(text);
    PangoAlignment align = (flags & kTextCenter)  ? PANGO_ALIGN_CENTER
                           : (flags & kTextRight) ? PANGO_ALIGN_RIGHT
                                                  : PANGO_ALIGN_LEFT;
    pango_layout_set_alignment(layout, align);
    // With a width set, Pango aligns the lines inside it and x stays at rect.left. Without one,
    // the alignment only places lines relative to each other, so x is computed from the measured
    // width further down.
    bool widthSet = false;
    if (flags & kTextSingleLine) {
      pango_layout_set_single_paragraph_mode(layout, TRUE);
      if (flags & kTextEndEllipsis) {
        pango_layout_set_width(layout, width * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        widthSet = true;
      }
    } else if (flags & kTextWordBreak) {
      pango_layout_set_width(layout, width * PANGO_SCALE);
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
      widthSet = true;
      // Pango takes a negative height as a number of lines rather than a distance, so only a
      // positive one is passed.
      if ((flags & kTextEndEllipsis) && height > 0) {
        // Lines that do not fit are left out and the last shown line ends in "…"; at
        // least one line always shows.
        pango_layout_set_height(layout, height * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
      }
    }
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    double x = rect.left;
    if (!widthSet) {
      // For a rectangle from 100 to 500 and text 120 wide, centring gives x = 240 and right
      // alignment 380. Text wider than the rectangle starts left of it and is cut by the clip.
      if (flags & kTextCenter) x = rect.left + (width - w) / 2.0;
      if (flags & kTextRight) x = rect.right - w;
    }
    double y = rect.top;
    if (flags & kTextSingleLine) {
      if (flags & kTextVCenter) y = rect.top + (height - h) / 2.0;
      if (flags & kTextBottom) y = rect.bottom - h;
    }
    // A cairo clip can only shrink, so without the restore later text would stay confined to this
    // cell.
    cairo_save(m_cr);
    cairo_rectangle(m_cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
    cairo_clip(m_cr);
    cairo_set_source_rgb(m_cr, 0, 0, 0);
    cairo_move_to(m_cr, x, y);
    pango_cairo_show_layout(m_cr, layout);
    cairo_restore(m_cr);
    g_object_unref(layout);
  }

  void DrawRectangle(const PrintRect& r) override {
    if (!m_pageOpen || !m_penVisible) return;
    // Inside frame: the whole pen width lies within the rectangle.
    double half = m_penWidth / 2.0;
    cairo_save(m_cr);
    SetPen();
    cairo_rectangle(m_cr, r.left + half, r.top + half, r.right - r.left - m_penWidth, r.bottom - r.top - m_penWidth);
    cairo_stroke(m_cr);
    cairo_restore(m_cr);
  }

  void MoveTo(int x, int y) override {
    m_penX = x;
    m_penY = y;
  }

  void LineTo(int x, int y) override {
    if (m_pageOpen && m_penVisible) {
      cairo_save(m_cr);
      SetPen();
      // Pixel centres, so a line covers the pixel row or column it names.
      cairo_move_to(m_cr, m_penX + 0.5, m_penY + 0.5);
      cairo_line_to(m_cr, x + 0.5, y + 0.5);
      cairo_stroke(m_cr);
      cairo_restore(m_cr);
    }
    // The position advances even when nothing is drawn, so a chain of LineTo calls keeps its place
    // with a hidden pen.
    MoveTo(x, y);
  }

  int StartDocument(const std::string& name) override {
    // m_surface stays set until destruction, so a surface object carries one document. If the job
    // itself refuses to start, it is still null and the call may be repeated.
    if (m_surface) return 0;
    // The job must be open before the surface exists, because cairo may pass bytes to WriteToJob
    // from then on.
    if (!m_job->Start(name)) {
      m_lastError = m_job->LastError();
      return 0;
    }
    const SpoolMedia& media = m_job->Media();
    m_surface = cairo_pdf_surface_create_for_stream(&CairoPdfSurface::WriteToJob, this,
                                                    HundredthsMmToPoints(media.width),
                                                    HundredthsMmToPoints(media.length));
    cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_TITLE, ToUtf8(name).c_str());
    cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_CREATOR, "ORVNotify");
    m_cr = cairo_create(m_surface);
    if (cairo_status(m_cr) != CAIRO_STATUS_SUCCESS) {
      m_lastError = static_cast<int>(cairo_status(m_cr));
      return 0;
    }
    return 1;
  }

  bool StartPage() override {
    if (!m_cr || m_pageOpen || Broken()) return false;
    // The context keeps its matrix between pages, so it is reset to stop the scale and offset from
    // adding up. The offset comes after the scale and is therefore in pixels: a 5 mm margin is 118
    // pixels, or 118 * 0.12 = 14.16 points.
    cairo_identity_matrix(m_cr);
    cairo_scale(m_cr, kPointsPerInch / kDotsPerInch, kPointsPerInch / kDotsPerInch);
    cairo_translate(m_cr, m_originX, m_originY);
    m_pageOpen = true;
    return true;
  }

  bool EndPage() override {
    if (!m_pageOpen) return false;
    // Cleared before the result is known, so that EndDocument can still run after a failed page.
    m_pageOpen = false;
    cairo_show_page(m_cr);
    return !Broken();
  }

  bool EndDocument() override {
    if (!m_cr || m_pageOpen) return false;
    cairo_destroy(m_cr);
    m_cr = nullptr;
    // Finishing writes the rest of the PDF through WriteToJob, so it has to precede m_job->Finish.
    // If a write failed, the job is left unfinished.
    cairo_surface_finish(m_surface);
    if (Broken()) return false;
    if (!m_job->Finish()) {
      m_lastError = m_job->LastError();
      return false;
    }
    return true;
  }

  int LastError() const override { return m_lastError; }

 private:
  static cairo_status_t WriteToJob(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<CairoPdfSurface*>(closure);
    // After one failure nothing more is sent, which also keeps the first error code in
    // m_lastError.
    if (self->m_writeFailed) return CAIRO_STATUS_WRITE_ERROR;
    if (!self->m_job->Write(data, length)) {
      self->m_writeFailed = true;
      self->m_lastError = self->m_job->LastError();
      return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
  }

  // The write flag is tested first because m_lastError then already holds the spooler's code.
  // Otherwise cairo's own status is recorded, so LastError can carry either kind. Needs m_surface
  // to be set.
  bool Broken() {
    if (m_writeFailed) return true;
    cairo_status_t status = cairo_surface_status(m_surface);
    if (status == CAIRO_STATUS_SUCCESS) return false;
    if (m_lastError == 0) m_lastError = static_cast<int>(status);
    return true;
  }

  // The caller owns the layout and must unref it. Pango copies the text, so the local string may
  // go. With no font selected, the context's default font applies.
  PangoLayout* NewLayout(const std::string& text) {
    PangoLayout* layout = pango_layout_new(m_context);
    if (m_current >= 0) pango_layout_set_font_description(layout, m_fonts[m_current].description);
    std::string utf8 = ToUtf8(text);
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    return layout;
  }

  // Changes the context's state, so callers wrap it in cairo_save and cairo_restore.
  void SetPen() {
    cairo_set_source_rgb(m_cr, 1, 0, 0);
    cairo_set_line_width(m_cr, m_penWidth);
    cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_MITER);
  }

  std::unique_ptr<SpoolJob> m_job;
  int m_width = 0, m_height = 0, m_originX = 0, m_originY = 0;
  PangoFontMap* m_fontMap = nullptr;
  PangoContext* m_context = nullptr;
  std::vector<LoadedFont> m_fonts;
  int m_current = -1;
  int m_penWidth = 1;
  bool m_penVisible = true;
  int m_penX = 0, m_penY = 0;
  cairo_surface_t* m_surface = nullptr;
  cairo_t* m_cr = nullptr;
  bool m_pageOpen = false;
  bool m_writeFailed = false;
  int m_lastError = 0;
};

}  // namespace

// Opening only looks up the queue and its media; the job starts in StartDocument.
std::unique_ptr<PrintSurface> OpenPrintSurface(const std::string& printerName) {
  std::unique_ptr<SpoolJob> job = spooler::OpenQueue(printerName);
  if (!job) return nullptr;
  return std::make_unique<CairoPdfSurface>(std::move(job));
}

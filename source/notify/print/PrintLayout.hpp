// The page geometry of a printed table, as pure functions of the device size in pixels
// and the job's settings. Arithmetic is done wide enough that no setting overflows.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace printlayout {

constexpr int kTitleWeight = 700;
constexpr int kBaseWeight = 500;

inline int Unit(int vr) { return vr / 840; }
inline int TableWidth(int hr) { return static_cast<int>(static_cast<long long>(hr) * 220 / 226); }
inline int HeaderBandHeight(int vr, int pageIndex) { return pageIndex == 0 ? vr / 10 : vr / 80; }
inline int FooterHeight(int vr, bool pageNumbers) { return pageNumbers ? vr / 40 : 0; }

// margin × u, or 0 when W − 2m − (k + N) × 3u < 1 (k 2 with the index column, else 1).
// *forced tells that the margin did not fit.
int Margin(unsigned long margin, int u, int tableWidth, unsigned long columns, bool index, bool* forced);

// Font height: size × u × factor, kept within ±limit (the page height), so no setting
// overflows an int.
int FontHeight(int size, int u, int factor, int limit);
// The line unit of a font: |height| + 2u.
int LineUnit(int fontHeight, int u);

// The text whose width is the index column: the digit 8, digits(rows + 1) + 1 times.
std::string IndexSampleText(size_t rows);

// Pixel widths in proportion to weights over area: each but the last w × A / Σw, the
// last A − 1 minus the others.
std::vector<int> ColumnWidths(const std::vector<unsigned long>& weights, int area);

// Cell heights from a wrapped text height T and the line unit L.
int TitleCellHeight(int textHeight, int lineUnit);                // L, or (T/L + 1) × L
int DataCellHeight(int textHeight, int lineUnit, int u);          // L, or (T/L + 1) × L + 2u

// Right side of a text rectangle moved left so its width is a whole multiple of the
// average character width.
int SnapTextRight(int left, int right, int averageCharWidth);

// "Tue, 05 Mar 2024 14:03:09 +0800": local time, then the standard-time offset
// (daylight saving time does not enter it). minutesWest is the standard offset west of
// UTC in minutes.
std::string TimeStamp(const std::tm& local, long minutesWest);
// The same for now, in the process's time zone.
std::string TimeStampNow();

}  // namespace printlayout

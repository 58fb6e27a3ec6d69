// Page geometry of printed tables.
#include "source/notify/print/PrintLayout.hpp"

#include <cstdio>
#include <cstdlib>

namespace printlayout {

// The long double arithmetic leaves room for large settings. With margin 10, u 5, tableWidth 1000,
// 4 columns and an index, m is 50 and rest is 1000 - 100 - 6 × 15 = 810, so 50 is returned; margin
// 100 makes rest -90 and forces 0.
int Margin(unsigned long margin, int u, int tableWidth, unsigned long columns, bool index, bool* forced) {
  long double m = static_cast<long double>(margin) * u;
  long double k = index ? 2 : 1;
  long double rest = tableWidth - 2 * m - (k + static_cast<long double>(columns)) * 3 * u;
  *forced = rest < 1;
  return *forced ? 0 : static_cast<int>(m);
}

int FontHeight(int size, int u, int factor, int limit) {
  long long h = static_cast<long long>(size) * u * factor;
  // Raising the limit to at least 1 keeps the two clamps below from crossing.
  if (limit < 1) limit = 1;
  if (h > limit) h = limit;
  if (h < -limit) h = -limit;
  return static_cast<int>(h);
}

int LineUnit(int fontHeight, int u) { return std::abs(fontHeight) + 2 * u; }

std::string IndexSampleText(size_t rows) {
  size_t digits = 1;
  // With 9 rows n starts at 10, digits becomes 2 and the sample is 888.
  for (size_t n = rows + 1; n >= 10; n /= 10) ++digits;
  return std::string(digits + 1, '8');
}

std::vector<int> ColumnWidths(const std::vector<unsigned long>& weights, int area) {
  std::vector<int> widths(weights.size(), 0);
  if (weights.empty()) return widths;
  // Both the sum and weight × area can exceed 64 bits.
  unsigned __int128 sum = 0;
  for (unsigned long w : weights) sum += w;
  long long used = 0;
  for (size_t i = 0; i + 1 < weights.size(); ++i) {
    long long w = 0;
    if (sum > 0 && area > 0) w = static_cast<long long>(static_cast<unsigned __int128>(weights[i]) * area / sum);
    widths[i] = static_cast<int>(w);
    used += w;
  }
  // The last column absorbs the rounding: weights 1, 1, 1 over 100 give 33, 33 and 100 - 1 - 66 =
  // 33.
  widths.back() = static_cast<int>(area - 1 - used);
  return widths;
}

int TitleCellHeight(int textHeight, int lineUnit) {
  if (lineUnit <= 0 || textHeight <= lineUnit) return lineUnit;
  // An exact multiple also gets an extra line: 40 over a unit of 20 gives 60.
  return (textHeight / lineUnit + 1) * lineUnit;
}

int DataCellHeight(int textHeight, int lineUnit, int u) {
  if (lineUnit <= 0 || textHeight <= lineUnit) return lineUnit;
  return (textHeight / lineUnit + 1) * lineUnit + 2 * u;
}

int SnapTextRight(int left, int right, int averageCharWidth) {
  if (averageCharWidth <= 0 || right <= left) return right;
  return right - (right - left) % averageCharWidth;
}

std::string TimeStamp(const std::tm& local, long minutesWest) {
  char when[64];
  // The buffer's contents are unspecified when strftime returns 0, so it is emptied.
  if (std::strftime(when, sizeof when, "%a, %d %b %Y %H:%M:%S ", &local) == 0) when[0] = '\0';
  long offset = -minutesWest;
  char zone[32];
  // The width 3 counts the sign: minutesWest -330 gives +0530.
  std::snprintf(zone, sizeof zone, "%+03ld%02ld", offset / 60, std::labs(offset) % 60);
  return std::string(when) + zone;
}

std::string TimeStampNow() {
  ::tzset();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // timezone: the standard-time offset in seconds west of UTC, set by tzset().
  return TimeStamp(local, ::timezone / 60);
}

}  // namespace printlayout

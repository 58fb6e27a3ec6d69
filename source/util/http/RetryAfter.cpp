// HTTP-date forms (RFC 9110 5.6.7):
//   IMF-fixdate  Sun, 06 Nov 1994 08:49:37 GMT
//   RFC 850      Sunday, 06-Nov-94 08:49:37 GMT   (a two-digit year more than 50 years
//                                                 ahead is in the past century)
//   asctime      Sun Nov  6 08:49:37 1994
#include "source/util/http/RetryAfter.hpp"

#include <cctype>
#include <cstring>

namespace http {

namespace {

int MonthIndex(const char* name) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int i = 0; i < 12; ++i)
    if (std::strcmp(name, kMonths[i]) == 0) return i;
  return -1;
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian), without the C library's
// time zone: the date is in GMT.
long long DaysFromCivil(long long y, int m, int d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool Valid(int day, int month, int year, int h, int m, int s) {
  return month >= 0 && day >= 1 && day <= 31 && year >= 1900 && h >= 0 && h <= 23 && m >= 0 && m <= 59 &&
         s >= 0 && s <= 60;
}

long long ToUnix(int day, int month, int year, int h, int m, int s) {
  if (!Valid(day, month, year, h, m, s)) return -1;
  return DaysFromCivil(year, month + 1, day) * 86400 + h * 3600LL + m * 60LL + s;
}

// A cursor over the date text; each read moves on only when it matches.
class DateText {
 public:
  explicit DateText(const std::string& text) : m_text(text) {}
  bool Literal(const char* expected) {
    const size_t n = std::strlen(expected);
    if (m_text.compare(m_at, n, expected) != 0) return false;
    m_at += n;
    return true;
  }
  // Exactly count digits (a leading blank standing for a zero when blankPadded).
  bool Digits(size_t count, int* value, bool blankPadded = false) {
    if (m_at + count > m_text.size()) return false;
    int v = 0;
    for (size_t i = 0; i < count; ++i) {
      const char c = m_text[m_at + i];
      if (blankPadded && i == 0 && c == ' ') continue;
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      v = v * 10 + (c - '0');
    }
    m_at += count;
    *value = v;
    return true;
  }
  // Letters up to the next non-letter.
  std::string Word() {
    const size_t begin = m_at;
    while (m_at < m_text.size() && std::isalpha(static_cast<unsigned char>(m_text[m_at]))) ++m_at;
    return m_text.substr(begin, m_at - begin);
  }
  bool Month(int* index) {
    const std::string name = Word();
    *index = name.size() == 3 ? MonthIndex(name.c_str()) : -1;
    return *index >= 0;
  }
  bool Time(int* h, int* m, int* s) {
    return Digits(2, h) && Literal(":") && Digits(2, m) && Literal(":") && Digits(2, s);
  }
  bool AtEnd() const { return m_at == m_text.size(); }

 private:
  const std::string& m_text;
  size_t m_at = 0;
};

// RFC 9110 5.6.7: a two-digit year that looks more than 50 years in the future is in
// the past century.
int FullYear(int twoDigits) {
  std::time_t now = std::time(nullptr);
  struct tm parts {};
  gmtime_r(&now, &parts);
  const int thisYear = parts.tm_year + 1900;
  int full = thisYear / 100 * 100 + twoDigits;
  if (full > thisYear + 50) full -= 100;
  return full;
}

}  // namespace

long long ParseHttpDate(const std::string& value) {
  int day = 0, month = -1, year = 0, h = 0, m = 0, s = 0;
  {
    DateText t(value);  // IMF-fixdate
    if (t.Word().size() == 3 && t.Literal(", ") && t.Digits(2, &day) && t.Literal(" ") && t.Month(&month) &&
        t.Literal(" ") && t.Digits(4, &year) && t.Literal(" ") && t.Time(&h, &m, &s) && t.Literal(" GMT") &&
        t.AtEnd())
      return ToUnix(day, month, year, h, m, s);
  }
  {
    DateText t(value);  // RFC 850
    if (t.Word().size() >= 6 && t.Literal(", ") && t.Digits(2, &day) && t.Literal("-") && t.Month(&month) &&
        t.Literal("-") && t.Digits(2, &year) && t.Literal(" ") && t.Time(&h, &m, &s) && t.Literal(" GMT") &&
        t.AtEnd())
      return ToUnix(day, month, FullYear(year), h, m, s);
  }
  {
    DateText t(value);  // asctime
    if (t.Word().size() == 3 && t.Literal(" ") && t.Month(&month) && t.Literal(" ") &&
        t.Digits(2, &day, true) && t.Literal(" ") && t.Time(&h, &m, &s) && t.Literal(" ") &&
        t.Digits(4, &year) && t.AtEnd())
      return ToUnix(day, month, year, h, m, s);
  }
  return -1;
}

long long RetryAfterSeconds(const std::string& value, std::time_t now) {
  size_t begin = value.find_first_not_of(" \t");
  size_t end = value.find_last_not_of(" \t");
  if (begin == std::string::npos) return -1;
  const std::string text = value.substr(begin, end - begin + 1);
  bool digits = true;
  for (char c : text) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  if (digits) {
    long long seconds = 0;
    for (char c : text) {
      seconds = seconds * 10 + (c - '0');
      if (seconds > kMaxRetryAfterS) return kMaxRetryAfterS;
    }
    return seconds;
  }
  const long long at = ParseHttpDate(text);
  if (at < 0) return -1;
  const long long wait = at - static_cast<long long>(now);
  if (wait < 0) return 0;
  return wait > kMaxRetryAfterS ? kMaxRetryAfterS : wait;
}

}  // namespace http

// Decoding follows RFC 3629 section 4 (the well-formed byte sequences table); the
// replacement of each maximal ill-formed subpart by one U+FFFD is the practice Unicode
// recommends (Unicode 15, section 3.9, "U+FFFD Substitution of Maximal Subparts").
#include "source/util/text/Utf8Text.hpp"

namespace utf8 {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// The length of the well-formed sequence at text[i], or 0 when it is ill-formed; *bad is
// then the length of its maximal ill-formed subpart (at least 1).
size_t SequenceAt(const std::string& text, size_t i, size_t* bad) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  *bad = 1;
  if (lead < 0x80) return 1;
  size_t need;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  for (size_t k = 1; k < need; ++k) {
    if (i + k >= text.size()) return 0;
    const unsigned char c = byte(i + k);
    if (c < low || c > high) return 0;
    low = 0x80;
    high = 0xBF;
    *bad = k + 1;
  }
  return need;
}

size_t UnitsOf(size_t sequenceLength, Unit unit) {
  return unit == Unit::kUtf16 && sequenceLength == 4 ? 2 : 1;
}

}  // namespace

std::string WellFormed(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t bad = 0;
    const size_t n = SequenceAt(text, i, &bad);
    if (n == 0) {
      out += kReplacement;
      i += bad;
    } else {
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

size_t Count(const std::string& text, Unit unit) {
  size_t units = 0;
  for (size_t i = 0; i < text.size();) {
    size_t bad = 0;
    const size_t n = SequenceAt(text, i, &bad);
    units += n == 0 ? 1 : UnitsOf(n, unit);
    i += n == 0 ? bad : n;
  }
  return units;
}

std::string Cut(const std::string& text, size_t limit, Unit unit) {
  std::string whole = WellFormed(text);
  if (Count(whole, unit) <= limit) return whole;
  if (limit == 0) return std::string();
  const size_t room = limit - 1;  // the mark is one unit
  size_t units = 0;
  size_t end = 0;
  while (end < whole.size()) {
    size_t bad = 0;
    const size_t n = SequenceAt(whole, end, &bad);
    const size_t u = UnitsOf(n, unit);
    if (units + u > room) break;
    units += u;
    end += n;
  }
  return whole.substr(0, end) + kCutMark;
}

}  // namespace utf8

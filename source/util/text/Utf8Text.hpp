// UTF-8 texts as the hosted services count them (RFC 3629): well-formed text with every
// ill-formed sequence replaced by U+FFFD, lengths in code points or in UTF-16 code units
// (a character beyond U+FFFF is two), and cuts that end on a character boundary with a
// visible mark. Stateless; safe on any thread.
#pragma once

#include <cstddef>
#include <string>

namespace utf8 {

enum class Unit { kCodePoints, kUtf16 };

// The mark a cut text ends with: U+2026 HORIZONTAL ELLIPSIS (one unit in both counts).
constexpr char kCutMark[] = "\xE2\x80\xA6";

// text with each ill-formed sequence (overlong forms, surrogates, values beyond U+10FFFF,
// stray or missing continuation bytes) replaced by U+FFFD.
std::string WellFormed(const std::string& text);

// The length of well-formed text in unit.
size_t Count(const std::string& text, Unit unit);

// Well-formed text of at most limit units: text itself when it fits, else its longest
// prefix that leaves room for the mark, followed by the mark. limit 0 gives "".
std::string Cut(const std::string& text, size_t limit, Unit unit);

}  // namespace utf8

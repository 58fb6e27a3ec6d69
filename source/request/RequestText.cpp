/*
 * Checks field values given as text and brings accepted ones to a single spelling. CheckValue
 * picks the test by the row's kind, through ParseNumber, ParseFlag or IsChoice; Normal then parses
 * the same text again and ignores the parse result, so it belongs after a successful CheckValue.
 * ParseJson measures nesting before it calls the parser, and ApplyPresets hands its pairs to
 * CRequest::Set. The functions share no state: results go through out parameters, with a reason or
 * error text on refusal.
 */
#include "source/request/RequestText.hpp"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

#include "source/request/Request.hpp"

namespace request_text {

namespace {

// Compares in place against each '|' separated word, case-sensitively. Lengths must agree first,
// so "tl" does not match "tls|none". A null list matches nothing.
bool IsChoice(const char* choices, const std::string& word) {
  const char* p = choices;
  while (p != nullptr && *p != 0) {
    const char* end = std::strchr(p, '|');
    const size_t n = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
    if (word.size() == n && word.compare(0, n, p, n) == 0) return true;
    p = end != nullptr ? end + 1 : nullptr;
  }
  return false;
}

// The deepest nesting of brackets outside strings; scanning first keeps the parser's
// recursion bounded whatever the text holds.
int NestingDepth(const std::string& text) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so the quote in \" does not end the string and brackets after
      // it still count as text.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') inString = true;
    // Depth is raised before the comparison: "[{}]" gives 2, and text without brackets gives 0.
    if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
    if (c == ']' || c == '}') --depth;
  }
  return deepest;
}

// "a|b|c" as "a, b or c".
std::string ChoiceList(const char* choices) {
  std::string text = choices;
  // The last bar goes first, so the loop below meets only the earlier ones: "a|b|c" becomes "a|b
  // or c", then "a, b or c".
  const size_t last = text.rfind('|');
  if (last != std::string::npos) text.replace(last, 1, " or ");
  for (size_t bar = text.find('|'); bar != std::string::npos; bar = text.find('|')) text.replace(bar, 1, ", ");
  return text;
}

}  // namespace

bool ParseNumber(const std::string& text, unsigned long max, unsigned long* value) {
  // More than two characters are needed, so a bare "0x" is read as decimal and refused at the 'x'.
  // A leading zero does not mean octal: "010" is ten.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const size_t start = hex ? 2 : 0;
  // Refuses text without digits and text with more than 20 of them, leading zeros included.
  if (text.size() <= start || text.size() > start + 20) return false;
  unsigned long long v = 0;
  for (size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    v = v * (hex ? 16 : 10) + static_cast<unsigned long long>(digit);
    // Tested after each digit, so parsing stops at the first excess: with max 65535, "65536" goes
    // from 6553 to 65536 and is refused. *value is written only on success.
    if (v > max) return false;
  }
  *value = static_cast<unsigned long>(v);
  return true;
}

// The words are matched in lower case only, so "YES" is refused; *value then keeps what it had.
bool ParseFlag(const std::string& text, bool* value) {
  for (const char* yes : {"1", "true", "yes", "on", ""})
    if (text == yes) return *value = true, true;
  for (const char* no : {"0", "false", "no", "off"})
    if (text == no) return *value = false, true;
  return false;
}

bool CheckValue(const RequestField& field, const std::string& value, std::string* reason) {
  // A std::string can hold a NUL, but a reader of its c_str() would stop there and see a shorter
  // value.
  if (value.find('\0') != std::string::npos) return *reason = "contains a NUL byte", false;
  switch (field.kind) {
    case FieldKind::kNumber: {
      unsigned long number = 0;
      // kNonZero lifts the lower bound, so with max 65535 a "0" is refused with "takes 1..65535".
      const unsigned long least = (field.flags & kNonZero) != 0 ? 1 : 0;
      if (!ParseNumber(value, field.max, &number) || number < least)
        return *reason = "takes " + std::to_string(least) + ".." + std::to_string(field.max), false;
      return true;
    }
    case FieldKind::kChoice:
      if (!IsChoice(field.choices, value)) return *reason = "takes " + ChoiceList(field.choices), false;
      return true;
    case FieldKind::kFlag: {
      bool flag = false;
      if (!ParseFlag(value, &flag)) return *reason = "takes 1 or 0 (true or false)", false;
      return true;
    }
    // The remaining kinds are limited by size in bytes, not characters. A max of 0 means
    // kMaxTextBytes, and a value of exactly the limit passes.
    default: {
      const size_t most = field.max != 0 ? field.max : kMaxTextBytes;
      if (value.size() > most) return *reason = "is longer than " + std::to_string(most) + " bytes", false;
      return true;
    }
  }
}

// A number loses its prefix and leading zeros: "007" becomes "7". A value that does not parse
// would come out as "0", hence the need for CheckValue first.
std::string Normal(const RequestField& field, const std::string& value) {
  if (field.kind == FieldKind::kNumber) {
    unsigned long number = 0;
    ParseNumber(value, field.max, &number);
    return std::to_string(number);
  }
  if (field.kind == FieldKind::kFlag) {
    bool flag = false;
    ParseFlag(value, &flag);
    return flag ? "1" : "0";
  }
  return value;
}

bool IsUtf8(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    size_t extra;
    unsigned long cp;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      extra = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, cp = c & 0x07;
    } else {
      return false;
    }
    // i + extra is the index of the sequence's last byte, so a text that ends early is refused
    // before the loop reads past it.
    if (i + extra >= n) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 (RFC 3629 3).
    static const unsigned long kLeast[] = {0, 0x80, 0x800, 0x10000};
    // kLeast is indexed by the number of continuation bytes: C0 AF decodes to 0x2F, below the 0x80
    // a two-byte form must reach.
    if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// *out is assigned only after a complete parse, so a refused text leaves it as it was.
bool ParseJson(const std::string& text, nlohmann::json* out, std::string* error) {
  if (NestingDepth(text) > kMaxJsonDepth) {
    *error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return false;
  }
  try {
    *out = nlohmann::json::parse(text);
    return true;
  } catch (const nlohmann::json::parse_error& e) {
    *error = std::string("not JSON: ") + e.what();
    return false;
  }
}

// Stops at the first pair that Set refuses; the pairs before it stay set. Null presets set
// nothing.
int ApplyPresets(const char* presets, CRequest* request, std::string* error) {
  std::string rest = presets != nullptr ? presets : "";
  while (!rest.empty()) {
    const size_t amp = rest.find('&');
    const std::string pair = rest.substr(0, amp);
    rest = amp == std::string::npos ? "" : rest.substr(amp + 1);
    // Only the first '=' splits, so "a=b=c" gives a the value "b=c"; a key without '=' gets "1".
    const size_t eq = pair.find('=');
    if (int rc = request->Set(pair.substr(0, eq), eq == std::string::npos ? "1" : pair.substr(eq + 1), error))
      return rc;
  }
  return 0;
}

}  // namespace request_text

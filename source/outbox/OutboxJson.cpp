// RFC 8259 JSON: a recursive-descent reader over [p, end) whose depth is capped.
#include "source/outbox/OutboxJson.hpp"

class CJsonParser {
 public:
  // Keeps pointers into text, so the string must outlive the parser and stay unchanged. m_begin
  // serves only to work out byte offsets for messages.
  explicit CJsonParser(const std::string& text) : m_p(text.data()), m_begin(text.data()), m_end(text.data() + text.size()) {}

  // One value with optional white space on both sides must use up the whole input: "1 2" fails at
  // byte 2.
  bool Document(CJsonValue* out, std::string* error) {
    SkipSpace();
    if (!Value(out, 0)) return Failed(error);
    SkipSpace();
    if (m_p != m_end) {
      Fail("unexpected text after the value");
      return Failed(error);
    }
    return true;
  }

 private:
  bool Failed(std::string* error) const {
    if (error != nullptr) *error = m_error;
    return false;
  }
  bool Fail(const char* what) {
    // The first message is kept, so the innermost cause survives while the callers unwind. The
    // result is always false, which lets a caller return it directly.
    if (m_error.empty()) m_error = std::string(what) + " at byte " + std::to_string(m_p - m_begin);
    return false;
  }
  void SkipSpace() {
    while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r')) ++m_p;
  }
  bool Literal(const char* word) {
    // m_p advances with the word, so an error points at the first wrong byte: "nul" fails at byte
    // 3. What follows the word is left to the caller, which refuses the "x" of "truex".
    for (const char* w = word; *w != 0; ++w, ++m_p)
      if (m_p == m_end || *m_p != *w) return Fail("unknown literal");
    return true;
  }

  bool Value(CJsonValue* out, int depth) {
    // The root has depth 0, so depths 0 to 15 pass: sixteen nested arrays are accepted if the
    // innermost is empty, and anything inside that one is refused. This bounds the recursion
    // through Object and Array.
    if (depth >= CJsonValue::kMaxDepth) return Fail("nested too deeply");
    if (m_p == m_end) return Fail("a value is missing");
    switch (*m_p) {
      case '{': return Object(out, depth);
      case '[': return Array(out, depth);
      case '"': out->m_kind = CJsonValue::kString; return String(&out->m_text);
      case 't': out->m_kind = CJsonValue::kBool; out->m_bool = true; return Literal("true");
      case 'f': out->m_kind = CJsonValue::kBool; out->m_bool = false; return Literal("false");
      case 'n': out->m_kind = CJsonValue::kNull; return Literal("null");
      // Anything that starts no other kind is tried as a number, so a stray "x" is reported as
      // "expected a digit".
      default: out->m_kind = CJsonValue::kNumber; return Number(&out->m_text);
    }
  }

  bool Object(CJsonValue* out, int depth) {
    out->m_kind = CJsonValue::kObject;
    ++m_p;
    SkipSpace();
    // An empty object is accepted only here. After a comma the loop insists on another name, so
    // {"a":1,} is refused.
    if (m_p != m_end && *m_p == '}') return ++m_p, true;
    for (;;) {
      SkipSpace();
      std::string key;
      if (m_p == m_end || *m_p != '"') return Fail("expected a member name");
      if (!String(&key)) return false;
      if (out->Find(key) != nullptr) return Fail(("duplicate member \"" + key + "\"").c_str());
      SkipSpace();
      if (m_p == m_end || *m_p != ':') return Fail("expected ':'");
      ++m_p;
      SkipSpace();
      CJsonValue value;
      // The value is built in a local and added only once it is complete; a failure returns at
      // once through all levels.
      if (!Value(&value, depth + 1)) return false;
      out->m_members.emplace_back(std::move(key), std::move(value));
      SkipSpace();
      if (m_p != m_end && *m_p == ',') {
        ++m_p;
        continue;
      }
      if (m_p != m_end && *m_p == '}') return ++m_p, true;
      return Fail("expected ',' or '}'");
    }
  }

  bool Array(CJsonValue* out, int depth) {
    out->m_kind = CJsonValue::kArray;
    ++m_p;
    SkipSpace();
    if (m_p != m_end && *m_p == ']') return ++m_p, true;
    for (;;) {
      SkipSpace();
      CJsonValue value;
      // After a comma a value must follow, so in [1,] the "]" reaches Number and is refused.
      if (!Value(&value, depth + 1)) return false;
      out->m_items.push_back(std::move(value));
      SkipSpace();
      if (m_p != m_end && *m_p == ',') {
        ++m_p;
        continue;
      }
      if (m_p != m_end && *m_p == ']') return ++m_p, true;
      return Fail("expected ',' or ']'");
    }
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  bool Digits(std::string* text) {
    if (m_p == m_end || !IsDigit(*m_p)) return Fail("expected a digit");
    while (m_p != m_end && IsDigit(*m_p)) text->push_back(*m_p++);
    return true;
  }

  //   number = [ "-" ] ( "0" / digit1-9 *digit ) [ "." 1*digit ] [ ( "e" / "E" ) [ "+" / "-" ] 1*digit ]
  bool Number(std::string* text) {
    if (m_p != m_end && *m_p == '-') text->push_back(*m_p++);
    // A leading zero stands alone: in "012" the number ends after "0", and the caller then refuses
    // the "1".
    if (m_p != m_end && *m_p == '0') {
      text->push_back(*m_p++);
    } else if (!Digits(text)) {
      return false;
    }
    if (m_p != m_end && *m_p == '.') {
      // The literal is copied as written and never converted, so no precision is lost; digits are
      // required after the point, the exponent mark and its sign.
      text->push_back(*m_p++);
      if (!Digits(text)) return false;
    }
    if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
      text->push_back(*m_p++);
      if (m_p != m_end && (*m_p == '+' || *m_p == '-')) text->push_back(*m_p++);
      if (!Digits(text)) return false;
    }
    return true;
  }

  bool Hex4(unsigned* value) {
    *value = 0;
    // Reads exactly four digits, most significant first: "00e9" gives 0xE9. A fifth hex digit
    // stays in the input as ordinary text.
    for (int i = 0; i < 4; ++i, ++m_p) {
      if (m_p == m_end) return Fail("a \\u escape is cut short");
      const char c = *m_p;
      unsigned digit;
      if (IsDigit(c)) digit = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
      else return Fail("a \\u escape needs four hex digits");
      *value = *value * 16 + digit;
    }
    return true;
  }

  // The lead byte tells the length and each later byte carries six bits: U+00E9 becomes C3 A9, and
  // U+20AC becomes E2 82 AC. Escape has already refused lone surrogates, so none is encoded here.
  static void AppendUtf8(unsigned cp, std::string* text) {
    if (cp < 0x80) {
      text->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      text->push_back(static_cast<char>(0xC0 | (cp >> 6)));
      text->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      text->push_back(static_cast<char>(0xE0 | (cp >> 12)));
      text->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      text->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      text->push_back(static_cast<char>(0xF0 | (cp >> 18)));
      text->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      text->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      text->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  bool Escape(std::string* text) {
    if (m_p == m_end) return Fail("an escape is cut short");
    const char c = *m_p++;
    switch (c) {
      case '"': case '\\': case '/': text->push_back(c); return true;
      case 'b': text->push_back('\b'); return true;
      case 'f': text->push_back('\f'); return true;
      case 'n': text->push_back('\n'); return true;
      case 'r': text->push_back('\r'); return true;
      case 't': text->push_back('\t'); return true;
      case 'u': break;
      // Steps back so that the reported offset is that of the unknown character and not of the one
      // after it.
      default: --m_p; return Fail("unknown escape");
    }
    unsigned cp = 0;
    if (!Hex4(&cp)) return false;
    // A UTF-16 surrogate pair (RFC 8259 section 7) makes one code point.
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      unsigned low = 0;
      // The length is tested first, so the two bytes are not read past the end of the input.
      if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u') return Fail("a high surrogate without its pair");
      m_p += 2;
      if (!Hex4(&low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return Fail("a high surrogate without its pair");
      // Each half gives ten bits above 0x10000: D83D and DE00 make 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return Fail("a low surrogate alone");
    }
    AppendUtf8(cp, text);
    return true;
  }

  // Called with m_p on the opening quote and appends to *text, so callers pass an empty string. An
  // escaped NUL is accepted here; FieldValue refuses it later.
  bool String(std::string* text) {
    ++m_p;  // the opening quote
    while (m_p != m_end) {
      const char c = *m_p++;
      if (c == '"') return true;
      if (c == '\\') {
        if (!Escape(text)) return false;
      } else if (static_cast<unsigned char>(c) < 0x20) {
        --m_p;
        return Fail("a control character inside a string");
      } else {
        text->push_back(c);
      }
    }
    return Fail("a string is not closed");
  }

  const char* m_p;
  const char* m_begin;
  const char* m_end;
  std::string m_error;
};

// Returns null on a value that is not an object too, since its member list is empty. The pointer
// leads into this value and ends with it.
const CJsonValue* CJsonValue::Find(const std::string& key) const {
  for (const auto& member : m_members)
    if (member.first == key) return &member.second;
  return nullptr;
}

bool CJsonValue::Parse(const std::string& text, CJsonValue* out, std::string* error) {
  // Checked before any parsing; exactly 1048576 bytes are still accepted. The tree is built in a
  // local, so *out changes only on success.
  if (text.size() > kMaxBytes) {
    if (error != nullptr) *error = "longer than " + std::to_string(kMaxBytes) + " bytes";
    return false;
  }
  CJsonValue value;
  CJsonParser parser(text);
  if (!parser.Document(&value, error)) return false;
  *out = std::move(value);
  return true;
}

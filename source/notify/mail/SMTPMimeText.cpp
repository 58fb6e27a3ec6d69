// Seven-bit test, default charset and RFC 2047 encoded words (section 4.1, "B" encoding;
// section 5 limits an encoded word to 75 characters, hence pieces of at most 50 bytes).
#include "source/notify/mail/SMTPMimeText.hpp"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "source/notify/mail/SMTPLimits.hpp"
#include "source/platform/Locale.hpp"
#include "source/util/text/Base64.hpp"

namespace {

bool IsPrintable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

bool StartsWithNoCase(const char* text, const char* prefix) {
  // strncasecmp stops at a terminator, so a text shorter than the prefix simply does not match.
  return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// 0 means the letter names no known language; the constructor tests for it before it takes an EUC
// or ISO-2022 name.
int CodePageOfLetter(char c) {
  switch (c) {
    case 'C': case 'c': return 936;
    case 'J': case 'j': return 932;
    case 'K': case 'k': return 949;
    case 'T': case 't': return 950;
    default: return 0;
  }
}

// Lead bytes of the double-byte code pages (the platform's next-character rule).
bool IsLeadByte(int codePage, unsigned char c) {
  // Code page 0, kept for a charset the constructor does not recognise, ends in the default case:
  // every byte is then a character of its own.
  switch (codePage) {
    case 932: return IsShiftJisLead(c);
    case 936: case 949: case 950: return c >= 0x81 && c <= 0xFE;
    case 1361: return (c >= 0x84 && c <= 0xD3) || (c >= 0xD8 && c <= 0xDE) || (c >= 0xE0 && c <= 0xF9);
    default: return false;
  }
}

const char kEsc = 0x1B;
const char kShiftOut = 0x0E;
const char kShiftIn = 0x0F;

}  // namespace

bool IsSevenBitText(const char* text, int length) {
  if (text == nullptr) return false;
  size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // ESC, NUL inside a given length and bytes from 0x7F up all fail here, so ISO-2022 text with
    // escape sequences does not count as seven-bit.
    if (!(c == '\r' || c == '\n' || c == '\t' || IsPrintable(c))) return false;
  }
  return true;
}

const char* DefaultMailCharset() {
  // Texts typed in a UTF-8 locale are UTF-8 whatever the language.
  if (LocaleIsUtf8()) return "UTF-8";
  std::string language = LocaleLanguageAbbreviation();
  if (strcasecmp(language.c_str(), "JPN") == 0) return "ISO-2022-JP";
  if (strcasecmp(language.c_str(), "CHT") == 0) return "BIG5";
  if (strcasecmp(language.c_str(), "CHS") == 0) return "GB_2312-80";
  if (strcasecmp(language.c_str(), "KOR") == 0) return "ISO-2022-KR";
  return "ISO-8859-1";
}

// Matches the charset by the start of its name and, for EUC and ISO-2022, by the language letter
// at a fixed place: "EUC-KR" has K at index 4 and gives 949, "ISO-2022-JP" has J at index 9 and
// gives 932. The tests on n keep those indexes inside the name. A name that matches nothing leaves
// code page 0 and kPlain.
CWordSplitter::CWordSplitter(const char* charset, int pieceSize) : m_pieceSize(pieceSize) {
  const char* cs = charset != nullptr ? charset : "";
  size_t n = std::strlen(cs);
  if (StartsWithNoCase(cs, "EUC") && n > 4 && CodePageOfLetter(cs[4]) != 0) {
    m_codePage = CodePageOfLetter(cs[4]);
    m_kind = kEuc;
  } else if (StartsWithNoCase(cs, "SHI")) {
    m_codePage = 932;
  } else if (StartsWithNoCase(cs, "HZ-") || StartsWithNoCase(cs, "GB2")) {
    m_codePage = 936;
  } else if (StartsWithNoCase(cs, "BIG")) {
    m_codePage = 950;
  } else if (StartsWithNoCase(cs, "JOH")) {
    m_codePage = 1361;
  } else if (StartsWithNoCase(cs, "UTF")) {
    m_codePage = 65001;
    m_kind = kUtf8;
  } else if (StartsWithNoCase(cs, "ISO") && n > 9 && std::strncmp(cs + 4, "2022", 4) == 0 &&
             CodePageOfLetter(cs[9]) != 0) {
    m_codePage = CodePageOfLetter(cs[9]);
    m_kind = kIso2022;
  }
}

// For ISO-2022 this also moves m_shift on, so it must be called once per character and in text
// order. An escape sequence or shift byte counts as a character of its own, which keeps a cut from
// falling inside it.
size_t CWordSplitter::CharLength(const std::string& text, size_t at) {
  const unsigned char c = static_cast<unsigned char>(text[at]);
  const size_t left = text.size() - at;
  size_t len = 1;
  switch (m_kind) {
    case kPlain:
      len = IsLeadByte(m_codePage, c) ? 2 : 1;
      break;
    case kEuc:
      // In EUC-JP 0x8E introduces a two-byte character and 0x8F a three-byte one; in EUC-TW,
      // below, 0x8E introduces four bytes.
      if (m_codePage == 932) len = c == 0x8E ? 2 : c == 0x8F ? 3 : c > 0xA0 ? 2 : 1;
      else if (m_codePage == 950) len = c == 0x8E ? 4 : c > 0xA0 ? 2 : 1;
      else len = c < 0x7F ? 1 : 2;
      break;
    case kUtf8:
      // A stray continuation byte (10xxxxxx) counts as one byte, so malformed text still moves
      // forward.
      len = (c & 0x80) == 0 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4
          : (c & 0xFC) == 0xF8 ? 5 : (c & 0xFE) == 0xFC ? 6 : 1;
      break;
    case kIso2022:
      // The states are indexes into RestoreShift's table, and their order matters: 1 and 2 are
      // single-byte sets, 3 and above double-byte ones, which is what the length test at the end
      // of this case relies on.
      if (m_codePage == 932 && c == kEsc && left >= 3) {
        const char a = text[at + 1], b = text[at + 2];
        if (a == '(' && b == 'B') return m_shift = 1, 3;
        if (a == '(' && b == 'J') return m_shift = 2, 3;
        if (a == '$' && b == '@') return m_shift = 3, 3;
        if (a == '$' && b == 'A') return m_shift = 4, 3;
        if (a == '$' && b == 'B') return m_shift = 5, 3;
        if (a == '$' && b == '(' && left >= 4) {
          m_shift = text[at + 3] == 'D' ? 6 : 7;
          return 4;
        }
      }
      if (m_codePage == 936 && (c == kShiftIn || c == kShiftOut)) {
        // Numbered to fit the same rule: 2 after shift-in (single bytes), 3 after shift-out
        // (double bytes).
        m_shift = c == kShiftIn ? 2 : 3;
        return 1;
      }
      len = m_shift >= 3 ? 2 : 1;
      break;
  }
  // A character cut off by the end of the text is shortened to what is left, so the position never
  // passes the end.
  return len < left ? len : left;
}

std::string CWordSplitter::RestoreShift() const {
  if (m_kind != kIso2022) return "";
  if (m_codePage == 932) {
    static const char* const kSequences[] = {"", "\x1B(B", "\x1B(J", "\x1B$@", "\x1B$A", "\x1B$B", "\x1B$(D", "\x1B$(C"};
    return (m_shift >= 1 && m_shift <= 7) ? kSequences[m_shift] : "";
  }
  if (m_codePage == 936) return m_shift == 2 ? std::string(1, kShiftIn) : m_shift == 3 ? std::string(1, kShiftOut) : "";
  return "";
}

std::string CWordSplitter::NextPiece(const std::string& text, size_t* position) {
  size_t start = *position;
  if (start >= text.size()) return "";
  // Taken before the loop below, whose CharLength calls change m_shift: the piece needs the state
  // in force at its start, not at its end.
  std::string piece = m_first ? "" : RestoreShift();
  m_first = false;
  size_t size = static_cast<size_t>(m_pieceSize);
  if (text.size() - start <= size) {
    *position = text.size();
    return piece + text.substr(start);
  }
  // Characters are added while more than 4 bytes remain free. With a size of 50 and two-byte
  // characters, 44 taken leaves 6 and one more is added; 46 leaves 4 and the loop stops. The free
  // bytes leave room for the restored shift sequence, which is not counted in taken.
  size_t taken = 0;
  while (start + taken < text.size() && size - taken > 4) taken += CharLength(text, start + taken);
  *position = start + taken;
  return piece + text.substr(start, taken);
}

std::string EncodedWord(const std::string& text, const char* charset, bool always) {
  if (text.empty()) return "";
  bool printable = true;
  for (unsigned char c : text) printable = printable && IsPrintable(c);
  if (printable && !always) return text;
  const char* cs = (charset != nullptr && *charset != '\0') ? charset : DefaultMailCharset();
  // "=?" charset "?B?" base64 "?=" within kEncodedWordMax: whole base64 quanta of 3 bytes.
  const size_t frame = std::strlen(cs) + 7;
  // Comparing before subtracting keeps the unsigned difference from wrapping on a very long
  // charset name. The floor of 16 still gives pieces of 12 bytes, enough for NextPiece to advance.
  const size_t room = smtp_limits::kEncodedWordMax > frame + 16 ? smtp_limits::kEncodedWordMax - frame : 16;
  // Dividing first rounds down to whole base64 quanta. For "UTF-8" and a limit of 75 the frame is
  // 12 and the room 63, so a piece has at most 45 bytes: 60 base64 characters, 72 with the frame.
  CWordSplitter splitter(cs, std::min(smtp_limits::kEncodedPiece, static_cast<int>(room / 4 * 3)));
  std::string result;
  size_t position = 0;
  while (position < text.size()) {
    std::string piece = splitter.NextPiece(text, &position);
    std::string b64(static_cast<size_t>(Base64EncodedLength(static_cast<int>(piece.size()))), '\0');
    Base64Encode(piece.data(), &b64[0], static_cast<int>(piece.size()));
    // Folds the header between words; a decoder drops the white space between adjacent encoded
    // words, so the text joins up again.
    if (!result.empty()) result += "\r\n\t";
    result += "=?";
    result += cs;
    result += "?B?";
    result += b64;
    result += "?=";
  }
  return result;
}

// Header texts of a MIME message: the seven-bit test, the default charset by locale
// and RFC 2047 "B" encoded words, cut at whole characters of the charset.
#pragma once

#include <string>

// Every byte is CR, LF, TAB or printable ASCII. length -1 = up to the terminator;
// a null text is not seven-bit, an empty one is.
bool IsSevenBitText(const char* text, int length);

// "UTF-8" when the locale's codeset is UTF-8; otherwise "ISO-2022-JP", "BIG5",
// "GB_2312-80", "ISO-2022-KR" by the user's language, else "ISO-8859-1".
const char* DefaultMailCharset();

// RFC 2047 encoded word(s) of a header text in charset (the default charset when null
// or empty). A text of printable ASCII is returned as it is unless always; anything else
// (CR and LF included, so a header text can never start a new header line) is encoded
// whole, in words of at most 75 characters (RFC 2047 2) joined by CR LF TAB.
std::string EncodedWord(const std::string& text, const char* charset, bool always = false);

// Cuts a text into pieces of whole characters of its charset for encoded words.
class CWordSplitter {
 public:
  enum Kind { kPlain, kEuc, kIso2022, kUtf8 };
  explicit CWordSplitter(const char* charset, int pieceSize = 50);
  // The next piece starting at *position (advanced past it); empty at the end. For
  // ISO-2022 every piece but the first starts with the escape that restores the shift
  // state in force.
  std::string NextPiece(const std::string& text, size_t* position);

  int CodePage() const { return m_codePage; }
  Kind GetKind() const { return m_kind; }

 private:
  size_t CharLength(const std::string& text, size_t at);
  std::string RestoreShift() const;

  int m_codePage = 0;
  Kind m_kind = kPlain;
  int m_shift = 0;
  int m_pieceSize;
  bool m_first = true;
};

// Code page 932 lead byte (0x81-0x9F, 0xE0-0xFC).
inline bool IsShiftJisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

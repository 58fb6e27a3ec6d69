// Transfer encoding of text parts (RFC 2045 section 6) and quoted-printable (6.7).
#include "source/notify/mail/SMTPTransferEncoding.hpp"

#include <strings.h>

#include "source/notify/mail/SMTPLimits.hpp"

namespace {

// Picks a transfer encoding for a text part and produces its quoted-printable or plain CR LF form.
// ChooseTextEncoding combines two scans, one for bytes outside 1 to 127 and one for lines over the
// limit, where line ends do not count towards the length. QuotedPrintable and WithCrLfLineEnds
// then rewrite the text in one pass each, and they differ on a lone CR: the first escapes it, the
// second makes it a line break.
bool HasLongLine(const std::string& text) {
  size_t length = 0;
  for (char c : text) {
    if (c == '\n') {
      length = 0;
    } else if (c != '\r' && ++length > static_cast<size_t>(smtp_limits::kMaxLineLength)) {
      return true;
    }
  }
  return false;
}

// RFC 2045 section 2.7: octets 1 to 127 (ISO-2022 escapes and shifts included).
bool IsSevenBitData(const std::string& text) {
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    // A NUL alone is enough to rule out 7bit and leads to base64.
    if (u == 0 || u >= 0x80) return false;
  }
  return true;
}

bool IsLineBreakAt(const std::string& text, size_t i) {
  return text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
}

}  // namespace

TextEncoding ChooseTextEncoding(const std::string& text, const char* charset) {
  const bool sevenBit = IsSevenBitData(text);
  const bool longLines = HasLongLine(text);
  if (sevenBit && !longLines) return TextEncoding::kSevenBit;
  // The prefix match ignores case and covers the whole family, "iso-2022-jp" for example. It
  // matters only for seven-bit text with long lines.
  const bool iso2022 = charset != nullptr && strncasecmp(charset, "ISO-2022", 8) == 0;
  if (sevenBit && !iso2022) return TextEncoding::kQuotedPrintable;
  return TextEncoding::kBase64;
}

const char* TextEncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kSevenBit: return "7bit";
    case TextEncoding::kQuotedPrintable: return "quoted-printable";
    case TextEncoding::kBase64: return "base64";
  }
  return "base64";
}

std::string QuotedPrintable(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  constexpr size_t kSoftLimit = smtp_limits::kQuotedPrintableLine - 1;  // room for the "=" of a soft break
  std::string out, line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsLineBreakAt(text, i)) {
      if (text[i] == '\r') ++i;
      out += line + "\r\n";
      line.clear();
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool blank = c == ' ' || c == '\t';
    // Mail transport may strip blanks at a line end, so a blank there becomes "=20" or "=09". The
    // end of the text counts as a line end too.
    const bool blankAtLineEnd = blank && (i + 1 == text.size() || IsLineBreakAt(text, i + 1));
    const bool literal = ((c >= 33 && c <= 126 && c != '=') || (blank && !blankAtLineEnd)) && !(c == '.' && line.empty());
    std::string token = literal ? std::string(1, static_cast<char>(c)) : std::string{'=', kHex[c >> 4], kHex[c & 15]};
    // The limit is 75: with 73 characters in the line, "=3D" would make 76, so the line is closed
    // with "=" and the token opens the next one. An escape is thus not split.
    if (line.size() + token.size() > kSoftLimit) {
      out += line + "=\r\n";
      line.clear();
      // The dot was judged literal while the line still had text; after the soft break it comes
      // first, so it needs escaping after all.
      if (c == '.') token = "=2E";
    }
    line += token;
  }
  return out + line + "=";
}

std::string WithCrLfLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      // Skipping the LF of a pair keeps CR LF from becoming two breaks: "a\r\nb" keeps one, while
      // "a\r\rb" gets two.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

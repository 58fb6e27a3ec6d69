// Text helpers on 0-terminated byte texts; see TextHelpers.hpp.
#include "source/util/text/TextHelpers.hpp"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// toupper is undefined for negative values other than EOF, so a char above 0x7F has to go through
// unsigned char.
int UpperOf(char ch) { return std::toupper(static_cast<unsigned char>(ch)); }

bool IsTrimByte(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\f'; }

bool IsDecimal(char ch) { return ch >= '0' && ch <= '9'; }

bool IsAsciiLetter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

}  // namespace

int StrNICmp(const char* a, const char* b, size_t n) {
  if (a == nullptr || b == nullptr) {
    if (a == b) return 0;
    return a == nullptr ? -1 : 1;
  }
  for (size_t i = 0; i < n; ++i) {
    int ca = UpperOf(a[i]);
    int cb = UpperOf(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
    // The bytes are equal here, so one test covers the end of both texts and keeps the loop from
    // reading past their terminators when n is larger.
    if (ca == 0) break;
  }
  return 0;
}

const char* StrIStr(const char* text, const char* pattern) {
  if (text == nullptr || pattern == nullptr) return nullptr;
  size_t length = std::strlen(pattern);
  if (length == 0) return text;
  const int first = UpperOf(pattern[0]);
  for (const char* p = text; *p != 0; ++p) {
    // The first-byte test spares a full comparison at most positions. Near the end of text the
    // comparison stops at the terminator, so a tail shorter than pattern is a mismatch and not an
    // overrun.
    if (UpperOf(*p) == first && StrNICmp(p, pattern, length) == 0) return p;
  }
  return nullptr;
}

char* StrIStr(char* text, const char* pattern) {
  return const_cast<char*>(StrIStr(static_cast<const char*>(text), pattern));
}

bool IsDigitsOrIn(const char* text, const char* set) {
  if (text == nullptr || text[0] == 0) return false;
  for (const char* p = text; *p != 0; ++p) {
    // The loop ends before the terminator, so strchr is not asked for a 0 byte, which it would
    // find in every set.
    if (!IsDecimal(*p) && (set == nullptr || std::strchr(set, *p) == nullptr)) return false;
  }
  return true;
}

bool IsStandardComputerName(const char* text) {
  if (text == nullptr || text[0] == 0) return false;
  for (const char* p = text; *p != 0; ++p) {
    if (!IsAsciiLetter(*p) && !IsDecimal(*p) && *p != '-' && *p != '_') return false;
  }
  return true;
}

bool IsDottedQuad(const char* text) {
  if (text == nullptr) return false;
  const char* p = text;
  for (int group = 0; group < 4; ++group) {
    if (group > 0) {
      if (*p != '.') return false;
      ++p;
    }
    int digits = 0;
    int value = 0;
    // Taking up to four digits lets the check below reject "1234" as too long, while value stays
    // at 9999 or less and cannot overflow. Leading zeros pass: "001" is 1.
    while (IsDecimal(*p) && digits < 4) {
      value = value * 10 + (*p - '0');
      ++digits;
      ++p;
    }
    if (digits == 0 || digits > 3 || value > 255) return false;
  }
  // Anything after the fourth group, such as a port or a fifth group, makes the text invalid.
  return *p == 0;
}

int TrimRightInPlace(char* text) {
  if (text == nullptr) return 0;
  size_t length = std::strlen(text);
  while (length > 0 && IsTrimByte(text[length - 1])) --length;
  text[length] = 0;
  return static_cast<int>(length);
}

int TrimLeftInPlace(char* text) {
  if (text == nullptr) return 0;
  size_t skip = 0;
  while (IsTrimByte(text[skip])) ++skip;
  size_t length = std::strlen(text + skip);
  // The ranges overlap, hence memmove; the extra byte carries the terminator along.
  if (skip > 0) std::memmove(text, text + skip, length + 1);
  return static_cast<int>(length);
}

int TrimInPlace(char* text) {
  // Trimming the right end first leaves fewer bytes to move, and a text of blanks only is already
  // empty when the left trim sees it. Both calls accept null.
  TrimRightInPlace(text);
  return TrimLeftInPlace(text);
}

const char* Rfc822Date() {
  static const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  thread_local char buffer[64];
  time_t now = std::time(nullptr);
  struct tm local;
  if (localtime_r(&now, &local) == nullptr) {
    buffer[0] = 0;
    return buffer;
  }
  // The offset in effect now, daylight saving time included, so the stamp names the
  // same instant as the clock.
  long east = local.tm_gmtoff;
  // Splitting the magnitude keeps hours and minutes non-negative, with the sign printed
  // separately: -12600 seconds gives 3 hours and 30 minutes, written -0330.
  long absolute = east < 0 ? -east : east;
  int hours = static_cast<int>(absolute / 3600);
  int minutes = static_cast<int>(absolute % 3600 / 60);
  std::snprintf(buffer, sizeof buffer, "%s, %d %s %d %02d:%02d:%02d %c%02d%02d", kWeekdays[local.tm_wday % 7],
                local.tm_mday, kMonths[local.tm_mon % 12], local.tm_year + 1900, local.tm_hour, local.tm_min,
                local.tm_sec, east < 0 ? '-' : '+', hours, minutes);
  return buffer;
}

void AppendPercentEncoded(std::string* out, unsigned char byte) {
  static const char kHex[] = "0123456789ABCDEF";
  *out += '%';
  *out += kHex[byte >> 4];
  *out += kHex[byte & 0x0F];
}

// The output size is not checked, so the caller provides room, at most three bytes per input byte,
// or counts first with a null output. "a b&" becomes "a+b%26", 6 bytes. With an explicit length, 0
// bytes inside the text are encoded as %00.
int UrlEncode(const char* text, int length, char* output) {
  if (text == nullptr) return 0;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  int written = 0;
  for (int i = 0; i < length; ++i) {
    const unsigned char ch = static_cast<unsigned char>(text[i]);
    if (IsAsciiLetter(static_cast<char>(ch)) || IsDecimal(static_cast<char>(ch))) {
      if (output != nullptr) output[written] = static_cast<char>(ch);
      ++written;
    } else if (ch == ' ') {
      if (output != nullptr) output[written] = '+';
      ++written;
    } else {
      if (output != nullptr) {
        std::string escaped;
        AppendPercentEncoded(&escaped, ch);
        std::memcpy(output + written, escaped.data(), escaped.size());
      }
      // Advances by the size of one escape in the counting pass too, so both passes return the
      // same number.
      written += 3;
    }
  }
  return written;
}

bool DomainMatch(const char* host, const char* domain) {
  if (host == nullptr || domain == nullptr || host[0] == 0 || domain[0] == 0) return false;
  const size_t hostLength = std::strlen(host);
  const size_t domainLength = std::strlen(domain);
  const bool dotted = domain[0] == '.';
  // The leading dot is optional in the host: ".example.com" has 12 bytes but needs only 11, so
  // "example.com" is long enough.
  const size_t needed = dotted ? domainLength - 1 : domainLength;
  if (hostLength < needed) return false;
  // When the host is one byte shorter than a dotted domain, this leaves the dot out of the
  // comparison; otherwise the whole domain is compared, dot included, so "myexample.com" fails
  // against ".example.com".
  const size_t compared = hostLength < domainLength ? hostLength : domainLength;
  if (StrNICmp(host + hostLength - compared, domain + domainLength - compared, compared) != 0) return false;
  // A domain without a dot must equal the host or start right after a dot in it: for "example.com"
  // the host "myexample.com" has a "y" there and is refused.
  return dotted || hostLength <= compared || host[hostLength - compared - 1] == '.';
}

uint32_t ToLittleEndian32(uint32_t value) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return __builtin_bswap32(value);
#else
  return value;
#endif
}

uint16_t ToLittleEndian16(uint16_t value) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return __builtin_bswap16(value);
#else
  return value;
#endif
}

// The caller provides twice the text's length in bytes.
int WidenAscii(void* output, const char* text) {
  if (output == nullptr || text == nullptr) return 0;
  unsigned char* out = static_cast<unsigned char*>(output);
  int written = 0;
  for (const char* p = text; *p != 0; ++p) {
    out[written++] = static_cast<unsigned char>(*p);
    out[written++] = 0;
  }
  return written;
}

int JoinPath(char* output, size_t size, const char* directory, const char* name) {
  if (directory == nullptr) directory = "";
  if (name == nullptr) name = "";
  if (name[0] == '\\' || name[0] == '/') ++name;
  const size_t dirLength = std::strlen(directory);
  const size_t nameLength = std::strlen(name);
  const bool endsInSeparator = dirLength > 0 && (directory[dirLength - 1] == '\\' || directory[dirLength - 1] == '/');
  // A final separator is already part of dirLength, so only the terminator is added; otherwise
  // separator and terminator are. "/tmp" and "/tmp/" with "a" both need 7.
  const size_t needed = dirLength + nameLength + (endsInSeparator ? 1 : 2);
  if (output == nullptr || size < needed) return static_cast<int>(needed);
  // Drops the directory's own separator because the next write puts "/" in its place. An empty
  // directory gives "/name".
  size_t keep = endsInSeparator ? dirLength - 1 : dirLength;
  std::memcpy(output, directory, keep);
  output[keep] = '/';
  std::memcpy(output + keep + 1, name, nameLength);
  output[keep + 1 + nameLength] = 0;
  return 0;
}

bool IsValidUtf8(const char* text, size_t length) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; i < length;) {
    const unsigned char lead = p[i];
    // C0 and C1 could only start overlong forms, F5 and up lie beyond the Unicode range, and 80 to
    // BF are continuation bytes; none of them can lead a sequence, so n is 0.
    const size_t n = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4   ? 4
                                                                    : 0;
    // Has to come before the loop below, which reads the n - 1 bytes after the lead.
    if (n == 0 || i + n > length) return false;
    for (size_t k = 1; k < n; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    // The second byte decides the cases the lead leaves open: E0 below A0 is overlong, and ED from
    // A0 on encodes a surrogate.
    if (n == 3 && ((lead == 0xE0 && p[i + 1] < 0xA0) || (lead == 0xED && p[i + 1] >= 0xA0))) return false;
    // Likewise F0 below 90 is overlong, and F4 from 90 on exceeds U+10FFFF.
    if (n == 4 && ((lead == 0xF0 && p[i + 1] < 0x90) || (lead == 0xF4 && p[i + 1] >= 0x90))) return false;
    i += n;
  }
  return true;
}

bool IsUtf8CharsetName(const char* charset) {
  if (charset == nullptr) return false;
  std::string name;
  for (const char* c = charset; *c != '\0'; ++c)
    if (*c != '-' && *c != '_') name += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  return name == "utf8";
}

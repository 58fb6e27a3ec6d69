/*
 * Escapes bytes for use in URL parts and reverses it. Encoding copies a byte that is unreserved or
 * listed in keep and hands the others to AppendPercentEncoded; decoding rebuilds each byte from
 * two HexDigitValue results and stops at the first malformed escape, leaving what it decoded so
 * far in the output.
 */
#include "source/util/text/PercentEncoding.hpp"

#include <cctype>
#include <cstring>

#include "source/util/text/TextHelpers.hpp"

namespace {

bool IsUnreserved(unsigned char c) {
  return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
}

}  // namespace

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentEncoded(const std::string& text, const char* keep) {
  std::string out;
  for (unsigned char c : text) {
    // strchr also finds the terminator of keep, so a 0 byte is ruled out first and becomes %00.
    if (IsUnreserved(c) || (c != 0 && std::strchr(keep, c) != nullptr))
      out += static_cast<char>(c);
    else
      AppendPercentEncoded(&out, c);
  }
  return out;
}

bool PercentDecoded(const std::string& text, bool plusIsBlank, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size()) return false;
      const int high = HexDigitValue(text[i + 1]), low = HexDigitValue(text[i + 2]);
      if (high < 0 || low < 0) return false;
      *out += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (plusIsBlank && c == '+') {
      *out += ' ';
    } else {
      *out += c;
    }
  }
  return true;
}

#include "Cli.hpp"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace cli {

bool ParseUnsigned(const char* text, unsigned long max, unsigned long* value) {
  if (text == nullptr) return false;
  // Decimal unless it starts with 0x: a leading zero is not octal ("08" is 8).
  int base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  }
  // strtoul would also take white space and a sign.
  if (!std::isxdigit(static_cast<unsigned char>(*text))) return false;
  char* end = nullptr;
  errno = 0;
  unsigned long v = std::strtoul(text, &end, base);
  // errno reports overflow and *end trailing text: "12a" stops at 'a', and "a1" passes the digit
  // test above but stops at once in base 10. On failure *value stays untouched.
  if (errno != 0 || *end != '\0' || v > max) return false;
  *value = v;
  return true;
}

}  // namespace cli

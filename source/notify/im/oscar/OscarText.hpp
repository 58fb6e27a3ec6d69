// The message text of an ICBM: the caller's UTF-8, or converted to the double-byte code
// page of its MUL_TYPE (GBK, Big5, Shift_JIS, Korean), cut to 400 bytes at a character
// boundary. A conversion that fails (or no ICU) leaves the UTF-8 bytes.
#pragma once

#include <cstdint>
#include <string>

namespace oscar {

constexpr size_t kMaxTextBytes = 400;
// Character-set field of the message: 0 for the caller's bytes, 3 for a code page.
enum : uint16_t { kCharsetAsGiven = 0, kCharsetCodePage = 3 };

struct MessageText {
  std::string bytes;
  uint16_t charset = kCharsetAsGiven;
  bool cut = false;
};

MessageText PrepareText(const char* text, unsigned int length, int mulType);
// The longest prefix of at most limit bytes that ends on a character boundary: UTF-8
// for mulType 0, the code page's lead-byte ranges for 1 to 4.
size_t CharacterBoundary(const std::string& bytes, size_t limit, int mulType);

}  // namespace oscar

// Name helpers of the IM channel.
#include "source/notify/im/IMNames.hpp"

#include <cstring>

namespace im {

// Cleans and parses names and server settings with stateless helpers that work on bytes, without
// regard to the locale. Failure shows in the return value, and text made up only of trimmed bytes
// comes back empty.
std::string Trim(const std::string& text, const char* set) {
  size_t begin = text.find_first_not_of(set);
  if (begin == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(set);
  return text.substr(begin, end - begin + 1);
}

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool HasControl(const std::string& text) {
  for (char c : text) {
    // Where char is signed, a byte such as 0xC3 would be negative and pass for a control
    // character; unsigned it is 195.
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return true;
  }
  return false;
}

bool HasLineBreak(const char* text) { return text != nullptr && std::strpbrk(text, "\r\n") != nullptr; }

}  // namespace im

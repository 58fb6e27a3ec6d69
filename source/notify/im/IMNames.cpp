// Name helpers of the IM channel.
#include "source/notify/im/IMNames.hpp"

#include <cstdlib>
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

// Both outputs are written only once the whole text has been accepted, so a caller's defaults
// survive a refusal.
bool SplitHostPort(const std::string& text, std::string* host, unsigned short* port) {
  std::string name = text;
  std::string portText;
  size_t colon = text.find(':');
  if (!text.empty() && text[0] == '[') {
    size_t close = text.find(']');
    if (close == std::string::npos) return false;
    // In "[v6]:80" the bracket closes at 3, so the name is the 2 characters from 1 and the port
    // text starts at 5.
    name = text.substr(1, close - 1);
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':') return false;
      portText = text.substr(close + 2);
      if (portText.empty()) return false;
    }
  } else if (colon != std::string::npos && colon == text.rfind(':')) {
    // Reached only with exactly one colon; a bare IPv6 address has several and stays whole as the
    // host.
    name = text.substr(0, colon);
    portText = text.substr(colon + 1);
    if (portText.empty()) return false;
  }
  if (name.empty()) return false;
  if (portText.empty()) {
    *host = name;
    return true;
  }
  // Checked before strtol, which would accept signs and leading spaces. Five digits always fit a
  // long, and the range test then refuses values such as 70000.
  if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos) return false;
  long value = std::strtol(portText.c_str(), nullptr, 10);
  if (value < 1 || value > 65535) return false;
  *host = name;
  *port = static_cast<unsigned short>(value);
  return true;
}

}  // namespace im

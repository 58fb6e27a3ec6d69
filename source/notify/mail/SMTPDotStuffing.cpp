// SMTP data transparency (RFC 5321 section 4.5.2) over a whole text.
#include "source/notify/mail/SMTPDotStuffing.hpp"

#include <cstring>

// Each pass copies up to and including the next line feed: "a\n.b" goes out as "a\n", then "." and
// ".b". Input ending in a line feed leaves the flag set for the next call; zero length leaves it
// unchanged.
void CSMTPDotStuffer::Put(const char* data, size_t length, std::string* out) {
  size_t at = 0;
  while (at < length) {
    if (m_atLineStart && data[at] == '.') *out += '.';
    const void* lineFeed = std::memchr(data + at, '\n', length - at);
    const size_t end = lineFeed != nullptr ? static_cast<size_t>(static_cast<const char*>(lineFeed) - data) + 1 : length;
    out->append(data + at, end - at);
    m_atLineStart = lineFeed != nullptr;
    at = end;
  }
}

std::string DotStuffed(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  CSMTPDotStuffer stuffer;
  stuffer.Put(text.data(), text.size(), &out);
  return out;
}

// SMTP data transparency (RFC 5321 section 4.5.2) over a whole text.
#include "source/notify/mail/SMTPDotStuffing.hpp"

#include <cstring>

// Only a "." can need a second one, so the search is for dots (rare in text, absent from
// base64): the runs between them go out whole.
void CSMTPDotStuffer::Put(const char* data, size_t length, std::string* out) {
  if (length == 0) return;
  size_t from = 0;  // the start of the run not yet appended
  for (size_t at = 0; at < length;) {
    const void* dot = std::memchr(data + at, '.', length - at);
    if (dot == nullptr) break;
    const size_t position = static_cast<size_t>(static_cast<const char*>(dot) - data);
    const bool lineStart = position == 0 ? m_atLineStart : data[position - 1] == '\n';
    if (lineStart) {
      out->append(data + from, position - from);
      *out += '.';
      from = position;
    }
    at = position + 1;
  }
  out->append(data + from, length - from);
  m_atLineStart = data[length - 1] == '\n';
}

std::string DotStuffed(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  CSMTPDotStuffer stuffer;
  stuffer.Put(text.data(), text.size(), &out);
  return out;
}

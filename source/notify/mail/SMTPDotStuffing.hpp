// SMTP data transparency (RFC 5321 section 4.5.2): a line of message data that begins
// with "." is sent with one more "." in front, so that no line of it reads as the end of
// data. The stuffer remembers whether the next byte starts a line, so data may arrive in
// any pieces. One stuffer per message; not shared between threads.
#pragma once

#include <string>

class CSMTPDotStuffer {
 public:
  // The next byte starts a line (the start of the data).
  void Restart() { m_atLineStart = true; }
  // Appends c to out, with the extra "." before a line's leading ".".
  void Put(char c, std::string* out) {
    if (m_atLineStart && c == '.') *out += '.';
    *out += c;
    m_atLineStart = c == '\n';
  }
  // The same for length bytes, a line at a time.
  void Put(const char* data, size_t length, std::string* out);

 private:
  bool m_atLineStart = true;
};

// The whole text stuffed, as the start of the data.
std::string DotStuffed(const std::string& text);

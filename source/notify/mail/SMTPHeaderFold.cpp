// Folding header lines (RFC 5322 2.1.1, 2.2.3).
#include "source/notify/mail/SMTPHeaderFold.hpp"

#include "source/notify/mail/SMTPLimits.hpp"
#include "source/notify/mail/SMTPMimeText.hpp"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string FoldedHeader(const std::string& name, const std::string& value, HeaderKind kind) {
  std::string out = name + ":";
  size_t lineLength = out.size();
  bool lineHasText = false;  // a fold never leaves a line with nothing after the name
  const std::string body = " " + value;
  size_t i = 0;
  while (i < body.size()) {
    if (body.compare(i, 2, "\r\n") == 0) {  // a fold already made (between encoded words)
      out += "\r\n";
      lineLength = 0;
      lineHasText = false;
      i += 2;
      continue;
    }
    // One segment: up to the next blank, line break, or (address lists) after a ",".
    size_t j = i + 1;
    while (j < body.size() && !IsBlank(body[j]) && body[j] != '\r' &&
           !(kind == HeaderKind::kAddressList && body[j - 1] == ','))
      ++j;
    const std::string segment = body.substr(i, j - i);
    if (lineHasText && lineLength + segment.size() > smtp_limits::kHeaderFoldAt) {
      out += "\r\n";
      lineLength = 0;
      if (!IsBlank(segment[0])) {
        out += ' ';
        lineLength = 1;
      }
    }
    out += segment;
    lineLength += segment.size();
    lineHasText = true;
    i = j;
  }
  return out + "\r\n";
}

std::string FoldableSubject(const std::string& subject, const char* charset) {
  size_t run = 0;
  for (char c : subject) {
    run = IsBlank(c) ? 0 : run + 1;
    if (run > smtp_limits::kHeaderRunMax) return EncodedWord(subject, charset, true);
  }
  return EncodedWord(subject, charset);
}

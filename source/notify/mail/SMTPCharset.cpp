// Charset conversion for the e-mail code, with the unconverted text as the fall-back.
#include "source/notify/mail/SMTPCharset.hpp"

#include <vector>

#include "source/util/text/CharsetConverter.hpp"

int ConvertMailText(const std::string& text, const char* fromCharset, const char* toCharset, size_t capacity,
                    std::string* out) {
  *out = text;
  if (text.empty()) return 0;
  std::vector<char> buffer(capacity + 1, '\0');
  int length = static_cast<int>(capacity);
  int rc = ConvertCharset(text.data(), static_cast<int>(text.size()), fromCharset, buffer.data(), &length, toCharset);
  if (rc != 0) return rc;
  if (length < 0 || static_cast<size_t>(length) > capacity) return -1;
  out->assign(buffer.data(), static_cast<size_t>(length));
  return 0;
}

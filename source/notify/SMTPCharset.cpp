// Charset conversion for the e-mail code, with the unconverted text as the fall-back.
#include "source/notify/SMTPCharset.hpp"

#include <vector>

#if __has_include("source/util/CharsetConverter.hpp")
#include "source/util/CharsetConverter.hpp"
#define ORV_HAVE_CONVERTER 1
#endif

int ConvertMailText(const std::string& text, const char* fromCharset, const char* toCharset, size_t capacity,
                    std::string* out) {
  *out = text;
  if (text.empty()) return 0;
#ifdef ORV_HAVE_CONVERTER
  std::vector<char> buffer(capacity + 1, '\0');
  int length = static_cast<int>(capacity);
  int rc = ConvertCharset(text.data(), static_cast<int>(text.size()), fromCharset, buffer.data(), &length, toCharset);
  if (rc != 0) return rc;
  if (length < 0 || static_cast<size_t>(length) > capacity) return -1;
  out->assign(buffer.data(), static_cast<size_t>(length));
  return 0;
#else
  (void)fromCharset, (void)toCharset, (void)capacity;
  return -3;  // no converter in this build
#endif
}

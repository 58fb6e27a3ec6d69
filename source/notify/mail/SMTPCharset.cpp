// Charset conversion for the e-mail code, with the unconverted text as the fall-back.
#include "source/notify/mail/SMTPCharset.hpp"

#include <vector>

#include "frame/DebugTrace.hpp"
#include "source/notify/mail/SMTPAddress.hpp"
#include "source/util/text/CharsetConverter.hpp"

// Converts mail texts so that a failed conversion still leaves the caller usable text, and vets
// charset names before they are put into headers.
int ConvertMailText(const std::string& text, const char* fromCharset, const char* toCharset, size_t capacity,
                    std::string* out) {
  *out = text;
  if (text.empty()) return 0;
  std::vector<char> buffer(capacity + 1, '\0');
  // The length goes in as the room available and comes back as the bytes written, hence the range
  // check before it is used.
  int length = static_cast<int>(capacity);
  int rc = ConvertCharset(text.data(), static_cast<int>(text.size()), fromCharset, buffer.data(), &length, toCharset);
  if (rc != 0) return rc;
  if (length < 0 || static_cast<size_t>(length) > capacity) return -1;
  out->assign(buffer.data(), static_cast<size_t>(length));
  return 0;
}

bool IsMailCharsetName(const char* charset) {
  if (charset == nullptr || *charset == '\0') return true;
  // Checked first, so a name with line breaks or other control bytes is not written to the trace.
  if (!IsSafeCharsetName(charset)) return false;
  if (CharsetNameKnown(charset)) return true;
  DebugTrace(ORV_TRACE_ERROR, "IsMailCharsetName", "unknown charset \"%s\"\n", charset);
  return false;
}

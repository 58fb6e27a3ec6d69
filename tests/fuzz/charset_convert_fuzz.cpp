// CCharsetConverter::Convert on arbitrary bytes between charsets the mail and message
// code uses: the first two bytes pick the charsets, the third the capacity. Nothing is
// written past the capacity, a success reports a length within it, and an unknown
// charset leaves the destination untouched.
#include <cstdint>
#include <cstring>
#include <vector>

#include "source/util/text/CharsetConverter.hpp"

namespace {

const char* const kCharsets[] = {
    "UTF-8", "Shift_JIS", "EUC-JP", "ISO-2022-JP", "GBK", "GB2312", "Big5", "windows-949", "EUC-KR",
    "ISO-8859-1", "ISO-8859-2", "windows-1252", "KOI8-R", "UTF-16LE", "UTF-7", "US-ASCII", "no-such-charset",
};
constexpr size_t kCount = sizeof kCharsets / sizeof kCharsets[0];

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 4096) return 0;
  int error = 0;
  CCharsetConverter* converter = CCharsetConverter::GetInstance(&error);
  if (converter == nullptr) return 0;  // without ICU there is nothing to convert
  const char* from = kCharsets[data[0] % kCount];
  const char* to = kCharsets[data[1] % kCount];
  const int capacity = data[2] * 8;
  const char* text = reinterpret_cast<const char*>(data + 3);
  const int length = static_cast<int>(size - 3);

  std::vector<char> dst(static_cast<size_t>(capacity) + 16, '\x7E');
  int produced = capacity;
  const int rc = converter->Convert(text, length, from, dst.data(), &produced, to);
  // The terminator may take the byte at the capacity; nothing beyond it.
  for (size_t i = static_cast<size_t>(capacity) + 1; i < dst.size(); ++i) Check(dst[i] == '\x7E');
  if (rc == 0) {
    Check(produced >= 0 && produced <= capacity);
  } else {
    Check(produced == capacity);
  }
  if (rc == CCharsetConverter::kUnknownCharset) {
    for (char ch : dst) Check(ch == '\x7E');
  }
  return 0;
}

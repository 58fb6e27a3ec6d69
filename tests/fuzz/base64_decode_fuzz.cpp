// Base64Decode on arbitrary text: the output stays within its bound (and within a
// smaller capacity), and what it yields encodes and decodes back to itself; the line
// encoder agrees with the block encoder.
#include <cstdint>
#include <cstring>
#include <vector>

#include "source/util/text/Base64.hpp"

namespace {
void Check(bool ok) {
  if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const int len = static_cast<int>(size);
  const char* text = reinterpret_cast<const char*>(data);
  const int bound = Base64DecodedMaxLength(len);
  // One canary byte past the bound catches any overrun without a sanitizer.
  std::vector<unsigned char> out(static_cast<size_t>(bound) + 1, 0xA5);
  const int n = Base64Decode(text, out.data(), len, bound + 1);
  Check(n >= 0 && n <= bound && out[static_cast<size_t>(bound)] == 0xA5);

  // A buffer of exactly the result's size takes the same bytes (the address checker
  // sees any write past it).
  std::vector<unsigned char> exact(static_cast<size_t>(n));
  Check(Base64Decode(text, exact.data(), len, n) == n);
  Check(n == 0 || std::memcmp(exact.data(), out.data(), static_cast<size_t>(n)) == 0);

  // A capacity chosen by the input: a prefix of the same bytes, never more.
  const int capacity = size > 0 ? data[0] % 64 : 0;
  std::vector<unsigned char> small(static_cast<size_t>(capacity) + 1, 0x5A);
  const int m = Base64Decode(text, small.data(), len, capacity);
  Check(m == (n < capacity ? n : capacity) && small[static_cast<size_t>(capacity)] == 0x5A);
  Check(std::memcmp(small.data(), out.data(), static_cast<size_t>(m)) == 0);

  // Round trip of the decoded bytes.
  std::vector<char> encoded(static_cast<size_t>(Base64EncodedLength(n)) + 1, 0);
  Base64Encode(out.data(), encoded.data(), n);
  std::vector<unsigned char> again(static_cast<size_t>(n) + 1, 0);
  Check(Base64Decode(encoded.data(), again.data(), Base64EncodedLength(n), n + 1) == n);
  Check(std::memcmp(again.data(), out.data(), static_cast<size_t>(n)) == 0);

  // The line encoder over the same bytes gives the same text.
  CBufferBase64 lines;
  lines.SetBuffer(out.data(), n);
  std::vector<char> joined;
  char line[76];
  for (int k; (k = lines.EncodeLine(line, 76)) > 0;) joined.insert(joined.end(), line, line + k);
  Check(joined.size() == static_cast<size_t>(Base64EncodedLength(n)));
  Check(joined.empty() || std::memcmp(joined.data(), encoded.data(), joined.size()) == 0);
  return 0;
}

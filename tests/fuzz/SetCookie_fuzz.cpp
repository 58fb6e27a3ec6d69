// Fuzz target: Set-Cookie values through the cookie jar and back into a Cookie field.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "source/util/http/CookieManager.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  CURL url;
  url.parse("http://www.srv.lan/app/page", true);
  CCookieManager jar;
  size_t start = 0;
  // Lines are separate Set-Cookie values.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string value = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    jar.addSetCookie(url, value.c_str());
    if (end == std::string::npos) break;
    start = end + 1;
  }
  CByteString header = jar.getCookieHeader(url);
  (void)header;
  if (jar.count() > 128) __builtin_trap();
  return 0;
}

// Fuzz target: the HTTP response reader (status line, header fields, Content-Length,
// chunked and close-delimited bodies) over bytes handed out in small pieces.
#include <cstddef>
#include <cstdint>
#include <string>

#include "source/util/http/HttpResponse.hpp"
#include "tests/support/MemoryByteSource.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t piece = size > 0 ? (data[0] % 7) + 1 : 1;
  orvtest::MemoryByteSource source(bytes, piece);
  CHttpResponse response;
  if (response.readFrom(source, "fuzz")) {
    const char* body = nullptr;
    int length = 0;
    if (response.getBody(body, length) && (length < 0 || length > 65535 || body[length] != '\0')) __builtin_trap();
    (void)response.isKeepAlive();
  }
  return 0;
}

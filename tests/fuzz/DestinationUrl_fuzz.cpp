// Fuzz target: a destination URL read into a request, and for one that reads, its URL
// written back (secrets in and masked) reads again into a request of the same channel.
#include <cstddef>
#include <cstdint>
#include <string>

#include "source/request/UrlScheme.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CRequest request;
  std::string error;
  if (RequestFromUrl(text, &request, &error) != 0) {
    if (error.empty()) __builtin_trap();  // every refusal names its cause
    return 0;
  }
  std::string checked;
  (void)request.Check(&checked);
  std::string rest;
  const std::string url = UrlFromRequest(request, true, &rest);
  CRequest again;
  if (url.empty() || RequestFromUrl(url, &again, &error) != 0 || again.Channel() != request.Channel()) __builtin_trap();
  (void)UrlFromRequest(request, false);
  (void)request.JsonText(true);
  return 0;
}

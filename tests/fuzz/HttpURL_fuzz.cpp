// Fuzz target: CURL parsing (with and without scheme), building, and a redirect of a
// request to the parsed text; a stored URL never holds CR or LF.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "source/util/http/HttpRequest.hpp"
#include "source/util/http/HttpURL.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();  // the callers hand over C strings
  for (bool withScheme : {true, false}) {
    CURL url;
    if (url.parse(text.c_str(), withScheme)) {
      if (strpbrk(url.getURL(), "\r\n") != nullptr) __builtin_trap();
      (void)url.getHostPort();
      (void)url.getHostField();
      (void)url.getRequestURI();
    }
  }
  CURL built;
  built.set("srv", text.c_str(), 8080, "http");
  CHttpRequest request;
  request.setURL("http://srv/a");
  if (request.redirectTo(text.c_str(), false) && strpbrk(request.toText(), "\0") == nullptr) {
    std::string head(request.toText());
    if (head.find("\r\n") != head.find(" HTTP/1.1\r\n") + 9) __builtin_trap();  // one request line
  }
  return 0;
}

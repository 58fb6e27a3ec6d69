// Fuzz target: the sender and recipient texts of the mail object through the address
// parser. The input is "from" NUL "to". The session refuses a text with a line break
// before it parses; from any other text the envelope forms (SMTP commands) may not gain
// one, and the header forms only as folding (RFC 5322 2.2.3: CRLF then a blank), which
// long encoded words need.
#include <cstddef>
#include <cstdint>
#include <string>

#include "source/notify/mail/SMTPAddress.hpp"


namespace {
// Every CR is followed by LF, and every CRLF by a blank: no line of the caller's making.
bool OnlyFolded(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    if (text[i] == '\r' && (i + 2 >= text.size() || text[i + 1] != '\n' || (text[i + 2] != ' ' && text[i + 2] != '\t')))
      return false;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t nul = input.find('\0');
  std::string from = input.substr(0, nul);
  std::string to = nul == std::string::npos ? std::string() : input.substr(nul + 1);
  std::string name, address;
  (void)ParseMailAddress(from, &name, &address, true);
  if (HasLineBreak(from) || HasLineBreak(to)) return 0;
  SMTPAddresses out;
  if (ParseMailAddresses(from, to, "utf-8", &out)) {
    if (HasLineBreak(out.envelopeFrom) || HasLineBreak(out.envelopeTo) || !OnlyFolded(out.headerFrom) ||
        !OnlyFolded(out.headerTo))
      __builtin_trap();
  }
  return 0;
}

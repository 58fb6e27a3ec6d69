#include "source/notify/im/msn/MsnText.hpp"

#include <cstdio>

#include "source/util/crypto/Digest.hpp"
#include "source/util/text/TextHelpers.hpp"

namespace msn {
namespace {

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAsciiPrintable(unsigned char c) { return c >= 0x20 && c < 0x7F; }

template <typename Keep>
std::string Escape(const std::string& text, Keep keep) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (keep(c))
      out += static_cast<char>(c);
    else
      AppendPercentEncoded(&out, c);
  }
  return out;
}

}  // namespace

std::string ChallengeAnswer(const std::string& challenge, const std::string& clientKey) {
  MD5Context context;
  MD5Init(&context);
  MD5Update(&context, challenge.data(), challenge.size());
  MD5Update(&context, clientKey.data(), clientKey.size());
  unsigned char digest[16];
  MD5Final(digest, &context);
  char hex[33];
  DigestToHex(digest, hex);
  // The explicit length keeps the 33rd byte of hex out of the result.
  return std::string(hex, 32);
}

std::string EscapeCharset(const std::string& text) { return Escape(text, IsAsciiPrintable); }

std::string EscapeFont(const std::string& text) { return Escape(text, IsAsciiAlnum); }

const std::string& MessageHeader() {
  // Built on the first call and shared from then on, so callers may hold the reference. The font
  // name comes out as "Microsoft%20Sans%20Serif".
  static const std::string header = "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=" +
                                    EscapeCharset("UTF-8") + "\r\nX-MMS-IM-Format: FN=" +
                                    EscapeFont("Microsoft Sans Serif") +
                                    "; EF=; CO=0; CS=0; PF=2\r\n\r\n";
  return header;
}

}  // namespace msn

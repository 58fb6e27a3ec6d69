// Transfer encodings of text parts: the choice as a table, and quoted-printable byte
// for byte.
#include "source/notify/mail/SMTPTransferEncoding.hpp"

#include <gtest/gtest.h>

namespace {

// A line may have 998 characters without its line end; at 999 plain ASCII goes to
// quoted-printable. The longest line decides, wherever it stands. Bytes above 127 and NUL force
// base64, and so does an overlong line in ISO-2022-JP, while its escape bytes alone do not.
TEST(ChooseTextEncoding, Table) {
  struct Case {
    std::string text;
    const char* charset;
    TextEncoding encoding;
  } cases[] = {
      {"plain\r\ntext", "us-ascii", TextEncoding::kSevenBit},
      {std::string(998, 'a') + "\r\nb", "us-ascii", TextEncoding::kSevenBit},
      {std::string(999, 'a'), "us-ascii", TextEncoding::kQuotedPrintable},
      {"short\r\n" + std::string(5000, 'a'), "utf-8", TextEncoding::kQuotedPrintable},
      {"\x1B$B\x30\x22\x1B(B" + std::string(999, 'a'), "ISO-2022-JP", TextEncoding::kBase64},
      {"caf\xC3\xA9", "utf-8", TextEncoding::kBase64},
      {"caf\xE9", "us-ascii", TextEncoding::kBase64},
      {std::string("nul\0byte", 8), "us-ascii", TextEncoding::kBase64},
      {"bell\a and \x1B$B\x30\x22\x1B(B", "ISO-2022-JP", TextEncoding::kSevenBit},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseTextEncoding(c.text, c.charset), c.encoding) << c.text.substr(0, 20);
  EXPECT_STREQ(TextEncodingName(TextEncoding::kQuotedPrintable), "quoted-printable");
}

// Each result ends in a soft break, "=", so the encoder adds no line end the text lacks. Lines
// hold at most 76 characters with that mark: 80 x become 75 and "=", then 5 and "=".
TEST(QuotedPrintable, Bytes) {
  struct Case {
    std::string text, encoded;
  } cases[] = {
      {"a=b", "a=3Db="},
      {"line\r\nnext", "line\r\nnext="},
      {"bare\nlf", "bare\r\nlf="},
      {"blank \r\ntab\t", "blank=20\r\ntab=09="},
      {".dot\r\n.", "=2Edot\r\n=2E="},
      {std::string(80, 'x'), std::string(75, 'x') + "=\r\n" + std::string(5, 'x') + "="},
      // An escape is never cut by a soft line break.
      {std::string(74, 'x') + "=", std::string(74, 'x') + "=\r\n=3D="},
      {"\xC3\xA9", "=C3=A9="},
  };
  for (const Case& c : cases) EXPECT_EQ(QuotedPrintable(c.text), c.encoded) << c.text.substr(0, 20);
}

}  // namespace

// Encoded words, the word splitter, the seven-bit test, the default charset and the
// address parser of the mail object.
#include "source/notify/mail/SMTPMimeText.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "source/notify/mail/SMTPAddress.hpp"
#include "source/util/text/Base64.hpp"

namespace {

// Decoded data is shorter than its base64 text, so a buffer of the input's length is enough; n
// then cuts it to the real size.
std::string Decode(const std::string& b64) {
  std::string out(b64.size(), '\0');
  int n = Base64Decode(b64.data(), reinterpret_cast<unsigned char*>(&out[0]), static_cast<int>(b64.size()),
                       static_cast<int>(out.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// Splits "=?cs?B?...?=\r\n\t=?cs?B?...?=" into the decoded pieces.
std::vector<std::string> Words(const std::string& encoded, const std::string& charset) {
  std::vector<std::string> pieces;
  const std::string open = "=?" + charset + "?B?";
  size_t at = 0;
  while ((at = encoded.find(open, at)) != std::string::npos) {
    size_t start = at + open.size();
    size_t end = encoded.find("?=", start);
    pieces.push_back(Decode(encoded.substr(start, end - start)));
    at = end;
  }
  return pieces;
}

TEST(EncodedWord, PrintableTextStaysAndEightBitIsEncodedWhole) {
  EXPECT_EQ(EncodedWord("", "utf-8"), "");
  EXPECT_EQ(EncodedWord("Plain subject", "iso-8859-1"), "Plain subject");
  // One 8-bit byte causes the whole text to be encoded, ASCII part included: "Caf" gives Q2Fm and
  // the single byte E9 gives 6Q==.
  EXPECT_EQ(EncodedWord("Caf\xE9", "iso-8859-1"), "=?iso-8859-1?B?Q2Fm6Q==?=");
}

TEST(EncodedWord, LineBreaksCannotStartAHeader) {
  std::string word = EncodedWord("Hi\r\nBcc: victim@example.org", "utf-8");
  EXPECT_EQ(word.find("\r\nBcc"), std::string::npos);
  // The line break isn't removed but carried inside the base64, so decoding gives the subject back
  // unchanged. Its 27 bytes fit in one word, which is why the first piece holds everything.
  EXPECT_EQ(Words(word, "utf-8")[0], "Hi\r\nBcc: victim@example.org");
}

TEST(EncodedWord, LongUtf8IsCutAtWholeCharacters) {
  std::string text;
  while (text.size() < 120) text += "\xC3\xA9" "a\xE2\x82\xAC";  // 2-, 1- and 3-byte characters
  // Each round adds 6 bytes, so 20 rounds give exactly 120 and this cuts nothing. If the pattern
  // changes length, the resize could split the last character and spoil the checks below.
  text.resize(120);
  std::string word = EncodedWord(text, "UTF-8");
  // RFC 2047 2: no encoded word over 75 characters.
  for (size_t start = 0; start < word.size();) {
    // Words are joined by CR, LF and tab; the three characters are skipped so that each word is
    // measured alone.
    size_t end = word.find("\r\n\t", start);
    EXPECT_LE((end == std::string::npos ? word.size() : end) - start, 75u);
    start = end == std::string::npos ? word.size() : end + 3;
  }
  std::vector<std::string> pieces = Words(word, "UTF-8");
  ASSERT_GE(pieces.size(), 3u);
  std::string joined;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i + 1 < pieces.size()) {
      // "=?UTF-8?B?" and "?=" take 12 of the 75 characters. The 63 left hold 60 base64 characters,
      // which is 45 bytes. Moving the cut back to the start of a character costs at most two bytes
      // here, so 42 is a lenient lower limit. The last piece is exempt because it takes what
      // remains.
      EXPECT_GE(pieces[i].size(), 42u);
      EXPECT_LE(pieces[i].size(), 45u);
    }
    // No piece starts with a continuation byte.
    EXPECT_NE(static_cast<unsigned char>(pieces[i][0]) & 0xC0, 0x80);
    joined += pieces[i];
  }
  EXPECT_EQ(joined, text);
  EXPECT_NE(word.find("?=\r\n\t=?UTF-8?B?"), std::string::npos);
}

// The text has its shift sequence just once, at the start, so the one that opens the second piece
// must come from the splitter. Both calls share the splitter and the position, which carry the
// state from one piece to the next.
TEST(WordSplitter, Iso2022JpRestoresTheShiftStateInEveryLaterPiece) {
  std::string text = "\x1B$B";
  for (int i = 0; i < 40; ++i) text += "\x30\x22";  // 80 bytes of double-byte characters
  text += "\x1B(B";
  CWordSplitter splitter("ISO-2022-JP");
  size_t at = 0;
  std::string first = splitter.NextPiece(text, &at);
  std::string second = splitter.NextPiece(text, &at);
  EXPECT_EQ(first.compare(0, 3, "\x1B$B"), 0);
  EXPECT_EQ(second.compare(0, 3, "\x1B$B"), 0);
  // The 3-byte escape is taken off before counting pairs. A 3-byte return to ASCII at the end of
  // the piece would make the count odd and fail too.
  EXPECT_EQ((first.size() - 3) % 2, 0u);  // whole characters only
}

// Code page 932 appears with three different kinds, so the kind can't be derived from the code
// page; it follows from the name, in upper or lower case. A name without a listed code page,
// iso-8859-1, gives 0.
TEST(WordSplitter, KindsFromTheCharsetName) {
  struct Case {
    const char* charset;
    int codePage;
    CWordSplitter::Kind kind;
  } cases[] = {{"EUC-JP", 932, CWordSplitter::kEuc},      {"euc-kr", 949, CWordSplitter::kEuc},
               {"Shift_JIS", 932, CWordSplitter::kPlain}, {"GB2312", 936, CWordSplitter::kPlain},
               {"Big5", 950, CWordSplitter::kPlain},      {"utf-8", 65001, CWordSplitter::kUtf8},
               {"ISO-2022-JP", 932, CWordSplitter::kIso2022}, {"iso-2022-kr", 949, CWordSplitter::kIso2022},
               {"iso-8859-1", 0, CWordSplitter::kPlain}};
  for (const Case& c : cases) {
    CWordSplitter s(c.charset);
    EXPECT_EQ(s.CodePage(), c.codePage) << c.charset;
    EXPECT_EQ(s.GetKind(), c.kind) << c.charset;
  }
}

// Being below 0x80 is not enough: tab, CR and LF pass, but the bell character fails. A null
// pointer is refused while an empty text is accepted.
TEST(SevenBit, Classification) {
  EXPECT_FALSE(IsSevenBitText(nullptr, -1));
  EXPECT_TRUE(IsSevenBitText("", -1));
  EXPECT_TRUE(IsSevenBitText("a\tb\r\n", -1));
  EXPECT_FALSE(IsSevenBitText("caf\xE9", -1));
  EXPECT_FALSE(IsSevenBitText("bell\a", -1));
}

TEST(DefaultCharset, FollowsTheLanguage) {
  struct Case {
    const char* lang;
    const char* charset;
  } cases[] = {
      // A UTF-8 codeset gives UTF-8 whatever the language (C.UTF-8 is always installed;
      // the others name their codeset whether installed or not).
      {"C.UTF-8", "UTF-8"}, {"ja_JP.UTF-8", "UTF-8"}, {"de_DE.utf8", "UTF-8"}, {"zh_TW.UTF-8", "UTF-8"},
      // A legacy codeset keeps the language rule.
      {"ja_JP.eucJP", "ISO-2022-JP"}, {"ja_JP.SJIS", "ISO-2022-JP"}, {"zh_TW.Big5", "BIG5"},
      {"zh_CN.GB2312", "GB_2312-80"}, {"ko_KR.eucKR", "ISO-2022-KR"}, {"de_DE.ISO-8859-1", "ISO-8859-1"},
      {"C", "ISO-8859-1"}, {"POSIX", "ISO-8859-1"}};
  const char* saved = std::getenv("LC_ALL");
  // A copy is needed because the setenv calls in the loop may invalidate the pointer from getenv.
  std::string keep = saved ? saved : "";
  for (const Case& c : cases) {
    // LC_ALL overrides the other locale variables, so each row decides alone. The charset has to
    // be worked out on every call; a value remembered from the first row would fail the later
    // ones.
    setenv("LC_ALL", c.lang, 1);
    EXPECT_STREQ(DefaultMailCharset(), c.charset) << c.lang;
  }
  if (saved) setenv("LC_ALL", keep.c_str(), 1);
  else unsetenv("LC_ALL");
}

// Strict parsing demands an "@", so "bob.example.org" passes just in the lenient mode. Bytes above
// 0x7F and line breaks in the address are refused even there. A quoted name may be followed
// directly by a bare address, but text after the closing bracket is an error.
TEST(ParseMailAddress, Forms) {
  struct Case {
    const char* text;
    bool strict;
    bool ok;
    const char* name;
    const char* address;
  } cases[] = {
      {"bob@example.org", true, true, "", "bob@example.org"},
      {"<bob@example.org>", true, true, "", "bob@example.org"},
      {"\"Bob B\" <bob@example.org>", true, true, "Bob B", "bob@example.org"},
      {"  \"Bob\"bob@example.org", true, true, "Bob", "bob@example.org"},
      {"Bob <bob@example.org>", false, true, "Bob", "bob@example.org"},
      {"Dev Team <dn2@e.f>", true, true, "Dev Team", "dn2@e.f"},
      {"  Ren\xC3\xA9 M.  <r@e.f>", true, true, "Ren\xC3\xA9 M.", "r@e.f"},
      {"Dev Team <dn2@e.f> x", true, false, "", ""},
      {"\"Bob <bob@example.org>", true, false, "", ""},
      {"\"Bob\"   ", true, false, "", ""},
      {"   ", true, false, "", ""},
      {"<bob@example.org> trailing", true, false, "", ""},
      {"bob.example.org", true, false, "", ""},
      {"bob.example.org", false, true, "", "bob.example.org"},
      {"a@b@c", true, false, "", ""},
      {"b\xF6@example.org", false, false, "", ""},
      {"bob@example.org\r\nRCPT TO:<x@y>", false, false, "", ""},
  };
  for (const Case& c : cases) {
    std::string name, address;
    bool ok = ParseMailAddress(c.text, &name, &address, c.strict);
    EXPECT_EQ(ok, c.ok) << c.text;
    // Rows that should fail leave name and address empty as placeholders; the outputs are not
    // checked after a refusal.
    if (ok && c.ok) {
      EXPECT_EQ(name, c.name) << c.text;
      EXPECT_EQ(address, c.address) << c.text;
    }
  }
}

TEST(ParseMailAddresses, EnvelopeAndHeaderForms) {
  SMTPAddresses a;
  // Recipients may be separated by a semicolon or a comma, and both come out as a comma. The comma
  // inside the quoted "B, Jr" does not split the entry.
  ASSERT_TRUE(ParseMailAddresses("\"Sender\" <s@x.test>  ", "a@x.test; \"B, Jr\" <b@x.test>", "utf-8", &a));
  EXPECT_EQ(a.envelopeFrom, "<s@x.test>");
  EXPECT_EQ(a.headerFrom, "\"Sender\" <s@x.test>");
  EXPECT_EQ(a.envelopeTo, "<a@x.test>,<b@x.test>");
  EXPECT_EQ(a.headerTo, "<a@x.test>,\"B, Jr\" <b@x.test>");

  // A sender that does not parse is sent with its blanks replaced.
  ASSERT_TRUE(ParseMailAddresses("\"broken sender", "a@x.test", "utf-8", &a));
  // The opening quote stays and no angle brackets are added; just the blank becomes an underscore.
  EXPECT_EQ(a.envelopeFrom, "\"broken_sender");

  // Recipients get no such fallback: a trailing comma, a doubled comma or an empty list fails the
  // whole call.
  EXPECT_FALSE(ParseMailAddresses("s@x.test", "a@x.test,", "utf-8", &a));
  EXPECT_FALSE(ParseMailAddresses("s@x.test", "a@x.test,,b@x.test", "utf-8", &a));
  EXPECT_FALSE(ParseMailAddresses("s@x.test", "", "utf-8", &a));

  // Display names with 8-bit bytes become encoded words.
  ASSERT_TRUE(ParseMailAddresses("\"Ren\xC3\xA9\" <s@x.test>", "a@x.test", "utf-8", &a));
  // The encoded word replaces the quoted name, so no quotation marks surround it.
  EXPECT_EQ(a.headerFrom, "=?utf-8?B?UmVuw6k=?= <s@x.test>");

  // Unquoted display names: the envelope gets the address, the header the quoted name.
  ASSERT_TRUE(ParseMailAddresses("Ops <a@b.c>", "Dev Team <dn2@e.f>, x@e.f", "utf-8", &a));
  EXPECT_EQ(a.envelopeFrom, "<a@b.c>");
  EXPECT_EQ(a.headerFrom, "\"Ops\" <a@b.c>");
  EXPECT_EQ(a.envelopeTo, "<dn2@e.f>,<x@e.f>");
  EXPECT_EQ(a.headerTo, "\"Dev Team\" <dn2@e.f>,<x@e.f>");
}

TEST(Injection, LineBreaksAndCharsetNames) {
  EXPECT_TRUE(HasLineBreak("a\rb"));
  EXPECT_TRUE(HasLineBreak("a\nb"));
  EXPECT_FALSE(HasLineBreak("a b"));
  // The charset name is written unencoded into each "=?name?B?" opening, so a blank or line break
  // in it would break up the header.
  EXPECT_TRUE(IsSafeCharsetName("iso-8859-1"));
  EXPECT_FALSE(IsSafeCharsetName("utf-8\r\nBcc: x@y"));
  EXPECT_FALSE(IsSafeCharsetName("utf 8"));
}

}  // namespace

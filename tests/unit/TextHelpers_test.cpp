// Text helpers: tables of inputs for comparison, search, character classes, trims,
// URL encoding, domain matching and path joining; the RFC 822 date in fixed zones.
#include "source/util/text/TextHelpers.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <regex>
#include <string>

namespace {

// The result is exactly -1, 0 or 1, after folding case. "abc" and "abd" are equal for n = 2
// because they differ only in the third character. A string that ends first sorts first, null
// sorts before a string, and n = 0 makes the two equal.
TEST(TextHelpers, StrNICmp) {
  struct {
    const char* a;
    const char* b;
    size_t n;
    int want;
  } cases[] = {
      {"Hello", "hELLO", 5, 0}, {"abc", "abd", 2, 0}, {"abc", "abd", 3, -1}, {"abd", "ABC", 3, 1},
      {"ab", "abc", 5, -1},     {"abc", "ab", 5, 1},  {"", "", 3, 0},        {nullptr, "a", 1, -1},
      {"a", nullptr, 1, 1},     {nullptr, nullptr, 1, 0}, {"x", "y", 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(StrNICmp(c.a, c.b, c.n), c.want) << (c.a ? c.a : "null") << "/" << (c.b ? c.b : "null");
}

TEST(TextHelpers, StrIStr) {
  const char* text = "250-AUTH LOGIN Plain CRAM-md5";
  // The offsets count from the start of the text: "250-" is 4 characters, so "AUTH" begins at 4,
  // "Plain" at 15 and "CRAM" at 21.
  EXPECT_EQ(StrIStr(text, "auth"), text + 4);
  EXPECT_EQ(StrIStr(text, "PLAIN"), text + 15);
  EXPECT_EQ(StrIStr(text, "cram-MD5"), text + 21);
  // The text ends in "md5", so the search runs into the terminator in the middle of a match and
  // must stop there.
  EXPECT_EQ(StrIStr(text, "md55"), nullptr);
  EXPECT_EQ(StrIStr(text, ""), text);
  EXPECT_EQ(StrIStr(static_cast<const char*>(nullptr), "a"), nullptr);
  EXPECT_EQ(StrIStr(text, nullptr), nullptr);
}

TEST(TextHelpers, CharacterClasses) {
  EXPECT_TRUE(IsDigitsOrIn("0123", nullptr));
  EXPECT_TRUE(IsDigitsOrIn("+49 (0)30", "+() "));
  EXPECT_FALSE(IsDigitsOrIn("12a", "+"));
  // An empty string has no wrong character, yet it is refused: at least one character is required.
  EXPECT_FALSE(IsDigitsOrIn("", "+"));
  EXPECT_FALSE(IsDigitsOrIn(nullptr, "+"));
  EXPECT_TRUE(IsStandardComputerName("Host-01_a"));
  EXPECT_FALSE(IsStandardComputerName("host.domain"));
  EXPECT_FALSE(IsStandardComputerName("h\xE4st"));
  EXPECT_FALSE(IsStandardComputerName(""));
  // Four parts of one to three digits, each at most 255, with nothing before or after. Leading
  // zeros pass within three digits, so "010" is accepted and "0001" is not.
  const std::pair<const char*, bool> quads[] = {
      {"0.0.0.0", true},      {"255.255.255.255", true}, {"127.0.0.1", true}, {"1.2.3", false},
      {"1.2.3.256", false},   {"1.2.3.4.5", false},      {"1..3.4", false},   {"1.2.3.4.", false},
      {"0001.2.3.4", false},  {"1.2.3.a", false},        {"", false},         {" 1.2.3.4", false},
      {"010.020.030.040", true},
  };
  for (const auto& q : quads) EXPECT_EQ(IsDottedQuad(q.first), q.second) << q.first;
  EXPECT_FALSE(IsDottedQuad(nullptr));
}

TEST(TextHelpers, TrimsInPlace) {
  // Form feed counts as white space for the trims and vertical tab does not, which is why "\v ab"
  // comes back unchanged.
  struct {
    const char* text;
    int (*trim)(char*);
    const char* want;
  } cases[] = {
      {" \t\r\n\fab c\f\n\r\t ", TrimInPlace, "ab c"}, {"  ab  ", TrimLeftInPlace, "ab  "},
      {"  ab  ", TrimRightInPlace, "  ab"},           {"\v ab", TrimLeftInPlace, "\v ab"},
      {"    ", TrimInPlace, ""},                      {"", TrimRightInPlace, ""},
  };
  for (const auto& c : cases) {
    char buffer[64];
    // The trims write into their argument, so they get a copy and not the string literal.
    std::strcpy(buffer, c.text);
    // The return value is the length of what is left.
    EXPECT_EQ(c.trim(buffer), static_cast<int>(std::strlen(c.want)));
    EXPECT_STREQ(buffer, c.want);
  }
  EXPECT_EQ(TrimInPlace(nullptr), 0);
}

TEST(TextHelpers, UrlEncode) {
  char out[64];
  // A length of -1 means up to the terminator. Space becomes a plus sign, and even the hyphen is
  // escaped.
  int n = UrlEncode("a b-c", -1, out);
  EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "a+b%2Dc");
  // Bytes from 0x80 up must be handled as unsigned to give two hex digits: 0xFF becomes %FF. Only
  // Z and 9 pass through, so 5 bytes become 11.
  n = UrlEncode("\xFF\x01/Z9", 5, out);
  EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "%FF%01%2FZ9");
  EXPECT_EQ(UrlEncode("a\0b", 3, nullptr), 5);  // counting only, embedded 0 included
  EXPECT_EQ(UrlEncode("", -1, out), 0);
}

TEST(TextHelpers, DomainMatch) {
  struct {
    const char* host;
    const char* domain;
    bool want;
  } cases[] = {
      {"www.example.com", ".example.com", true}, {"example.com", ".example.com", true},
      {"www.example.com", "example.com", true},  {"www.example.com", "ample.com", false},
      {"www.example.com", ".ample.com", false},  {"WWW.Example.COM", ".example.com", true},
      {"example.com", "example.com", true},      {"com", ".example.com", false},
      {"", ".example.com", false},               {"a.com", "", false},
      {nullptr, "a", false},                     {"a", nullptr, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DomainMatch(c.host, c.domain), c.want) << (c.host ? c.host : "null") << " ~ " << (c.domain ? c.domain : "null");
  }
}

TEST(TextHelpers, ByteOrderAndWidening) {
  uint32_t v = ToLittleEndian32(0x01020304u);
  // The bytes are looked at in memory order, lowest value first, so the expectation is the same
  // whatever the byte order of the host.
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&v);
  EXPECT_EQ(b[0], 4);
  EXPECT_EQ(b[3], 1);
  uint16_t w = ToLittleEndian16(0x0102);
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(&w)[0], 2);
  unsigned char out[8];
  // The fill shows how far the function writes: two characters give 4 bytes, and the fifth must
  // still be 0xEE because no terminator is added.
  std::memset(out, 0xEE, sizeof out);
  EXPECT_EQ(WidenAscii(out, "AB"), 4);
  const unsigned char want[] = {'A', 0, 'B', 0, 0xEE};
  EXPECT_EQ(std::memcmp(out, want, sizeof want), 0);
}

// Exactly one separator ends up between the parts. A backslash at the joint is dropped like a
// slash, but the joint itself is written as a slash.
TEST(TextHelpers, JoinPath) {
  struct {
    const char* dir;
    const char* name;
    const char* want;
  } cases[] = {
      {"/var/log", "a.txt", "/var/log/a.txt"}, {"/var/log/", "a.txt", "/var/log/a.txt"},
      {"/var/log", "/a.txt", "/var/log/a.txt"}, {"C:\\dir\\", "\\a.txt", "C:\\dir/a.txt"},
      {"", "a", "/a"},
  };
  for (const auto& c : cases) {
    char out[64];
    EXPECT_EQ(JoinPath(out, sizeof out, c.dir, c.name), 0);
    EXPECT_STREQ(out, c.want);
  }
  // "/d" + "/" + "n" + terminator = 5 bytes.
  char small[8];
  std::memset(small, 'x', sizeof small);
  // When the buffer is too small the result is the size needed, terminator included, and the
  // buffer is left untouched.
  EXPECT_EQ(JoinPath(small, 4, "/d", "n"), 5);
  EXPECT_EQ(small[0], 'x');
  EXPECT_EQ(JoinPath(small, 5, "/d", "n"), 0);
  EXPECT_STREQ(small, "/d/n");
}

// TZ belongs to the whole process, so each test puts back what it found; otherwise the zone would
// leak into later tests.
class Rfc822DateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Copied, because a later setenv may invalidate the pointer that getenv returned.
    m_saved = tz ? tz : "";
    // An unset TZ is not the same as an empty one, so the difference is kept for TearDown.
    m_had = tz != nullptr;
  }
  void TearDown() override {
    if (m_had) setenv("TZ", m_saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  // Changing the variable alone is not enough: tzset makes the C library read it again.
  static void Zone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  std::string m_saved;
  bool m_had = false;
};

TEST_F(Rfc822DateTest, FormAndZoneOffset) {
  const std::regex form(R"((Sun|Mon|Tue|Wed|Thu|Fri|Sat), [1-9]\d? (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4} \d\d:\d\d:\d\d [+-]\d{4})");
  // POSIX zone strings count hours west of Greenwich, the opposite sign to a mail date: "XST-5:30"
  // lies east and gives +0530. The half hours check that the sign covers hours and minutes
  // together, as in -0330.
  const struct {
    const char* tz;
    const char* zone;
  } zones[] = {{"UTC0", "+0000"}, {"XST-5:30", "+0530"}, {"YST3:30", "-0330"}, {"EST5", "-0500"}};
  for (const auto& z : zones) {
    Zone(z.tz);
    std::string date = Rfc822Date();
    EXPECT_TRUE(std::regex_match(date, form)) << date;
    EXPECT_EQ(date.substr(date.size() - 5), z.zone) << z.tz;
  }
  // In UTC the stamp names the current instant.
  Zone("UTC0");
  time_t before = std::time(nullptr);
  std::string date = Rfc822Date();
  struct tm parsed = {};
  // The format stops before the zone, which is +0000 here, so timegm can turn the fields straight
  // into an instant.
  ASSERT_NE(strptime(date.c_str(), "%a, %d %b %Y %H:%M:%S", &parsed), nullptr) << date;
  time_t stamped = timegm(&parsed);
  EXPECT_GE(stamped, before);
  // The upper bound leaves room for a second that ticks over between the two clock readings.
  EXPECT_LE(stamped, before + 2);
}

// Summer time starts on day 0 at 0:00 and ends on 31 December at hour 25 of summer time, which is
// midnight in standard time. No day of the year is left out, so the result does not depend on when
// the test runs.
TEST_F(Rfc822DateTest, SummerTimeOffsetIsTheOneInEffect) {
  // A zone that is in summer time all year round: +0200 instead of the standard +0100.
  Zone("ABC-1DEF-2,0/0,J365/25");
  std::string date = Rfc822Date();
  EXPECT_EQ(date.substr(date.size() - 5), "+0200") << date;
}

}  // namespace

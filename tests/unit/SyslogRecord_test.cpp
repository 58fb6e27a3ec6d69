// The remote records byte for byte: RFC 5424 with the structured data, RFC 3164, the
// octet-counting frame, PARAM-VALUE escaping and cutting at a UTF-8 boundary.
#include "source/notify/eventlog/SyslogRecord.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace eventlog;

// Compares formatted records with literal text. The record tests start from Sample and change
// single fields, so an expected line differs from the base line just where the change acts. The
// framing and cutting tests work on plain strings.
SyslogRecord Sample() {
  SyslogRecord r;
  r.facility = 19;  // local3
  r.level = 3;      // err
  r.source = "My App";
  r.category = 3;
  r.eventId = 0xC00501F4;
  r.message = "pattern update failed";
  r.hostName = "host1";
  r.pid = 4242;
  r.time.tv_sec = 1065910455;  // 2003-10-11T22:14:15Z
  r.time.tv_nsec = 3000000;
  return r;
}

TEST(SyslogRecord, Rfc5424CarriesTheEventAsStructuredData) {
  EXPECT_EQ(FormatRfc5424(Sample()),
            "<155>1 2003-10-11T22:14:15.003000Z host1 My_App 4242 - "
            "[orvnotify@32473 category=\"3\" id=\"3221553652\" source=\"My App\"] pattern update failed");
  // An empty source leaves "-" in the header but source="" in the structured data, and without a
  // message no space follows the closing bracket.
  SyslogRecord empty = Sample();
  empty.message.clear();
  empty.source.clear();
  empty.hostName = "a b";
  EXPECT_EQ(FormatRfc5424(empty),
            "<155>1 2003-10-11T22:14:15.003000Z a_b - 4242 - [orvnotify@32473 category=\"3\" id=\"3221553652\" "
            "source=\"\"]");
}

TEST(SyslogRecord, ParamValuesEscapeQuoteBackslashAndBracket) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"plain", "plain"}, {"a\"b", "a\\\"b"}, {"a\\b", "a\\\\b"}, {"a]b", "a\\]b"},
               {"[x]", "[x\\]"},  {"\xc3\xa9", "\xc3\xa9"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(EscapeParamValue(c.in), c.out) << c.in;
  SyslogRecord r = Sample();
  // Unescaped, this source would close the element and leave text that reads as another parameter.
  r.source = "x\"] evil=\"1";
  EXPECT_EQ(StructuredData(r), "[orvnotify@32473 category=\"3\" id=\"3221553652\" source=\"x\\\"\\] evil=\\\"1\"]");
}

TEST(SyslogRecord, Rfc3164HasTheBsdHeader) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // With the zone set to UTC, the expected hour does not depend on the machine's own.
  SyslogRecord r = Sample();
  r.time.tv_sec = 1065570855;  // 2003-10-07T23:54:15Z: a one-digit day is padded with a space
  EXPECT_EQ(FormatRfc3164(r), "<155>Oct  7 23:54:15 host1 My_App[4242]: pattern update failed");
  r.source = std::string(40, 'a') + ":[]";
  // The tag is cut to 32 characters: 27 before it, these 32 and 6 for [4242] make the 65 compared.
  EXPECT_EQ(FormatRfc3164(r).substr(0, 65), "<155>Oct  7 23:54:15 host1 " + std::string(32, 'a') + "[4242]");
  ::unsetenv("TZ");
  ::tzset();
}

TEST(SyslogRecord, OctetCountingPrefixesTheLength) {
  EXPECT_EQ(OctetCounted("<13>1 - - - - - -"), "17 <13>1 - - - - - -");
  EXPECT_EQ(OctetCounted(""), "0 ");
}

TEST(SyslogRecord, CuttingKeepsWholeUtf8Sequences) {
  std::string text = "ab\xc3\xa9" "cd";  // a 2-byte sequence at 2..3
  EXPECT_EQ(CutRecord(text, 10), text);
  EXPECT_EQ(CutRecord(text, 4), "ab\xc3\xa9");
  // A limit of 3 falls between the two bytes of the sequence, so both go and 2 bytes remain.
  EXPECT_EQ(CutRecord(text, 3), "ab");
  EXPECT_EQ(CutRecord(text, 2), "ab");
}

}  // namespace

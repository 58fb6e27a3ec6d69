// The built-in message table, insertion of strings, and the logged line.
#include "source/notify/eventlog/EventLogMessages.hpp"

#include <gtest/gtest.h>

namespace {

using eventlog::EventLine;
using eventlog::EventReport;
using eventlog::FormatMessageText;

// Checks the path from an event identifier to the text that is logged: looking up category names
// and message templates, filling a template's inserts, and building the whole line from an
// EventReport. The line tests depend on the table, since a known identifier takes its template
// while an unknown one falls back to its strings.
TEST(EventLogMessages, TheTableHoldsSixCategoriesAndTenEvents) {
  const char* categories[] = {"Infection", "Summary", "Pattern", "Scan Engine", "System", "Other"};
  for (unsigned short c = 1; c <= 6; ++c) EXPECT_EQ(eventlog::CategoryName(c), categories[c - 1]);
  EXPECT_EQ(eventlog::CategoryName(0), "None");
  EXPECT_EQ(eventlog::CategoryName(7), "(7)");
  for (uint32_t id : {0x0005000Au, 0x400500C8u, 0x4005012Cu, 0x40050190u, 0x400502BCu, 0x40050320u,
                      0x80050064u, 0x80050258u, 0xC00501F4u, 0xC0050384u})
    EXPECT_STREQ(eventlog::MessageText(id), "%1%0\r\n") << std::hex << id;
  // One above a known identifier: the lookup needs the exact value.
  EXPECT_EQ(eventlog::MessageText(0x0005000B), nullptr);
}

// %10 is read as insert ten, not as insert one and a zero. %0 ends the text, which drops the \r\n
// behind it.
TEST(EventLogMessages, InsertsFillTheText) {
  struct Case {
    const char* text;
    std::vector<const char*> strings;
    std::string expected;
  } cases[] = {
      {"%1%0\r\n", {"disk full"}, "disk full"},
      {"%1%0\r\n", {}, "%1"},  // a missing insert stays as written
      {"%1 and %2, %1%0", {"a", "b"}, "a and b, a"},
      {"%10|%1", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten|1"},
      {"%1!s! left", {"x"}, "x left"},
      {"100%% %.%!%b%t%r%n", {}, "100% .! \t\r\n"},
      {"end%", {}, "end%"},
      {"before%0after", {}, "before"},
      {"no terminator\r\n", {}, "no terminator\r\n"},
      {"%1", {"line\nbreak"}, "line\nbreak"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatMessageText(c.text, c.strings), c.expected) << c.text;
}

TEST(EventLogMessages, TheLineCarriesCategoryIdentifierTypeAndUser) {
  EventReport r;
  r.type = 1;
  r.category = 4;
  // The low 16 bits, 0x01F4, are the event number 500; id shows the whole value.
  r.eventId = 0xC00501F4;
  r.user = "root";
  r.uid = 0;
  // The template holds only %1, so the second string does not appear.
  r.strings = {"engine stopped", "ignored"};
  EXPECT_EQ(EventLine(r),
            "[category=\"Scan Engine\" event=\"500\" id=\"0xC00501F4\" type=\"error\" user=\"root\" "
            "uid=\"0\"] engine stopped");
}

TEST(EventLogMessages, AnUnknownIdentifierShowsItsStringsAndAnUnknownUserIsLeftOut) {
  EventReport r;
  r.type = 16;
  r.category = 0;
  r.eventId = 42;
  r.uid = 1234;
  r.strings = {"a", "b c"};
  EXPECT_EQ(EventLine(r),
            "[category=\"None\" event=\"42\" id=\"0x0000002A\" type=\"audit failure\" uid=\"1234\"] a b c");
}

TEST(EventLogMessages, QuotesInValuesAreEscaped) {
  EventReport r;
  r.eventId = 0x0005000A;
  // The quote, the bracket and the backslash each gain a backslash.
  r.user = "we\"ird]\\";
  r.strings = {"t"};
  EXPECT_NE(EventLine(r).find("user=\"we\\\"ird\\]\\\\\""), std::string::npos) << EventLine(r);
}

}  // namespace

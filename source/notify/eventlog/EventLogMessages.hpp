// The library's message table (language 1033): the six event categories and the ten
// event identifiers, the insertion of strings into a message text, and the line a
// report leaves in the log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eventlog {

// The table's text of a message identifier (categories are 1..6), or nullptr.
const char* MessageText(uint32_t messageId);
// The category's display name ("Infection"), "None" for 0 and "(N)" for a category the
// table does not know.
std::string CategoryName(unsigned short category);
// A message text with its inserts: %1..%99 take the strings (kept as written when
// missing), %0 ends the text, %n, %r, %t, %b, %%, %. and %! give their characters.
std::string FormatMessageText(const char* text, const std::vector<const char*>& strings);
// "error", "warning", ... for an event type; "type N" for another number.
std::string EventTypeName(int type);

struct EventReport {
  int type = 0;
  unsigned short category = 0;
  uint32_t eventId = 0;
  std::string user;  // name, or "" when unknown
  unsigned long uid = 0;
  std::vector<const char*> strings;
};

// [category="Infection" event="200" id="0x400500C8" type="information" user="root"
// uid="0"] TEXT: what an operator filters on, then the identifier's text with the
// inserts; an identifier outside the table shows its strings separated by spaces.
std::string EventLine(const EventReport& report);
// TEXT alone: the identifier's text with the inserts, or the strings separated by spaces.
std::string EventText(const EventReport& report);

}  // namespace eventlog

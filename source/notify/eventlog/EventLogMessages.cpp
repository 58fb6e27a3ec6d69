// The built-in message table and the text of a logged event.
#include "source/notify/eventlog/EventLogMessages.hpp"

#include <cstdio>

namespace eventlog {

namespace {

// One entry of the table that MessageText searches. The text is in message-table notation for
// FormatMessageText: %1 takes the first insertion string, and %0 ends the text, so the line end
// behind it does not reach the output.
struct Message {
  uint32_t id;
  const char* text;
};

// Identifiers carry the severity in their top two bits (0 success, 1 informational,
// 2 warning, 3 error) and facility 5.
const Message kMessages[] = {
    {1, "Infection%0\r\n"},
    {2, "Summary%0\r\n"},
    {3, "Pattern%0\r\n"},
    {4, "Scan Engine%0\r\n"},
    {5, "System%0\r\n"},
    {6, "Other%0\r\n"},
    {0x0005000A, "%1%0\r\n"},
    {0x400500C8, "%1%0\r\n"},
    {0x4005012C, "%1%0\r\n"},
    {0x40050190, "%1%0\r\n"},
    {0x400502BC, "%1%0\r\n"},
    {0x40050320, "%1%0\r\n"},
    {0x80050064, "%1%0\r\n"},
    {0x80050258, "%1%0\r\n"},
    {0xC00501F4, "%1%0\r\n"},
    {0xC0050384, "%1%0\r\n"},
};

// RFC 5424 PARAM-VALUE escaping, so a value cannot end the bracket early.
std::string Quoted(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    // The value a]b comes out as "a\]b", quotes included.
    if (c == '"' || c == '\\' || c == ']') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

// The pointer is to static text: the caller does not free it, and it stays valid. An identifier
// the table lacks, such as 7, gives nullptr.
const char* MessageText(uint32_t messageId) {
  for (const Message& m : kMessages)
    if (m.id == messageId) return m.text;
  return nullptr;
}

std::string CategoryName(unsigned short category) {
  if (category == 0) return "None";
  const char* text = category <= 6 ? MessageText(category) : nullptr;
  // Category 9 becomes "(9)".
  if (text == nullptr) return "(" + std::to_string(category) + ")";
  return FormatMessageText(text, {});
}

// One pass in which p always rests on the last character consumed, so that the loop's ++p moves to
// the next one. Each branch below has to keep to that.
std::string FormatMessageText(const char* text, const std::vector<const char*>& strings) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    const char* start = p++;
    // A lone percent sign at the end is kept. The loop must stop here, since p is already on the
    // terminator and another ++p would step past it.
    if (*p == '\0') {
      out += '%';
      break;
    }
    if (*p == '0') break;
    if (*p >= '1' && *p <= '9') {
      int index = *p - '0';
      // At most two digits are taken: %12 is insert 12, and %123 is insert 12 followed by the
      // character 3.
      if (p[1] >= '0' && p[1] <= '9') index = index * 10 + (*++p - '0');
      // %1!s! carries a printf format; strings are inserted as they are.
      if (p[1] == '!') {
        // For %1!s! p moves to the closing mark and the format is dropped. Without a closing mark
        // p stays on the digit, and the rest is copied as ordinary text.
        const char* close = p + 2;
        while (*close && *close != '!') ++close;
        if (*close == '!') p = close;
      }
      // Inserts count from 1, so index - 1 is in range once index is no larger than the size.
      // Otherwise everything from the percent sign to p is copied: %2!s! with one string stays
      // %2!s!.
      if (static_cast<size_t>(index) <= strings.size() && strings[index - 1] != nullptr)
        out += strings[index - 1];
      else
        out.append(start, static_cast<size_t>(p - start + 1));
      continue;
    }
    switch (*p) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'b': out += ' '; break;
      default: out += *p; break;  // %%, %., %! and any other character
    }
  }
  return out;
}

std::string EventTypeName(int type) {
  switch (type) {
    case 0: return "success";
    case 1: return "error";
    case 2: return "warning";
    case 4: return "information";
    case 8: return "audit success";
    case 16: return "audit failure";
    default: return "type " + std::to_string(type);
  }
}

std::string EventLine(const EventReport& report) {
  // Holds "0x", eight digits and the terminator, 11 characters in all.
  char id[16];
  std::snprintf(id, sizeof id, "0x%08X", static_cast<unsigned>(report.eventId));
  // The event value is the low 16 bits of the identifier: 0x400500C8 gives 200, while id shows the
  // whole number.
  std::string line = "[category=" + Quoted(CategoryName(report.category)) +
                     " event=" + Quoted(std::to_string(report.eventId & 0xFFFF)) +
                     " id=" + Quoted(id) + " type=" + Quoted(EventTypeName(report.type));
  // An unknown user leaves the field out; uid is written either way.
  if (!report.user.empty()) line += " user=" + Quoted(report.user);
  line += " uid=" + Quoted(std::to_string(report.uid)) + "] ";
  return line + EventText(report);
}

std::string EventText(const EventReport& report) {
  // Categories share the number space of the table: only event identifiers are texts.
  const char* text = report.eventId > 6 ? MessageText(report.eventId) : nullptr;
  if (text != nullptr) return FormatMessageText(text, report.strings);
  std::string out;
  for (size_t i = 0; i < report.strings.size(); ++i) {
    if (i > 0) out += ' ';
    // The strings must not be null here; CEventLoggerImpl::ReportEvent refuses null ones before it
    // builds the report.
    out += report.strings[i];
  }
  return out;
}

}  // namespace eventlog

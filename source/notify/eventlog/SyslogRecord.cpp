// RFC 5424, RFC 3164 and RFC 6587 records of an event.
#include "source/notify/eventlog/SyslogRecord.hpp"

#include <unistd.h>

#include <cstdio>

#include "source/notify/eventlog/SyslogPriority.hpp"

namespace eventlog {

namespace {

// Turns a SyslogRecord into the bytes of one syslog message. StampRecord fills in host, process id
// and time, the caller sets the rest, and one of the two Format functions writes the line. Header
// fields pass through PrintableField so that no space in them can shift the fields after it.
// CutRecord and OctetCounted then work on the finished line, in that order, since the count must
// match the bytes sent.
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Facility 1 with level 6 gives 1 * 8 + 6, written "<14>".
std::string Pri(const SyslogRecord& record) {
  return "<" + std::to_string(PriValue(record.facility, record.level)) + ">";
}

}  // namespace

void StampRecord(SyslogRecord* record) {
  // One byte more than gethostname may fill, and zeroed, so a name cut at the limit still ends in
  // a null.
  char name[kMaxHostName + 1] = {0};
  record->hostName = ::gethostname(name, sizeof name - 1) == 0 ? PrintableField(name, kMaxHostName) : "-";
  record->pid = static_cast<long>(::getpid());
  ::clock_gettime(CLOCK_REALTIME, &record->time);
}

// Works on bytes: "My App" becomes "My_App", and a two-byte UTF-8 letter becomes two underscores.
std::string PrintableField(const std::string& text, size_t max) {
  std::string out;
  for (char c : text) {
    if (out.size() == max) break;
    out += (c > 32 && c < 127) ? c : '_';
  }
  return out.empty() ? "-" : out;
}

std::string EscapeParamValue(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c == '"' || c == '\\' || c == ']') out += '\\';
    out += c;
  }
  return out;
}

// The source is escaped but neither shortened nor made printable, so the full name survives here
// when APP-NAME is cut to 48 characters.
std::string StructuredData(const SyslogRecord& record) {
  return "[orvnotify@" + std::to_string(kEnterpriseNumber) + " category=\"" + std::to_string(record.category) +
         "\" id=\"" + std::to_string(record.eventId) + "\" source=\"" + EscapeParamValue(record.source) + "\"]";
}

std::string FormatRfc5424(const SyslogRecord& record) {
  std::tm utc{};
  time_t seconds = record.time.tv_sec;
  ::gmtime_r(&seconds, &utc);
  // TIMESTAMP in UTC with microseconds: 2003-10-11T22:14:15.003000Z.
  char stamp[64];
  // Nanoseconds are cut to microseconds and padded to six digits: 3000000 / 1000 is 3000, written
  // "003000".
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%06ldZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, record.time.tv_nsec / 1000);
  std::string appName = PrintableField(record.source, kMaxAppName);
  std::string line = Pri(record) + "1 " + stamp + " " + PrintableField(record.hostName, kMaxHostName) + " " +
                     appName + " " + std::to_string(record.pid) + " - " + StructuredData(record);
  // An empty message adds no trailing space.
  if (!record.message.empty()) line += " " + record.message;
  return line;
}

std::string FormatRfc3164(const SyslogRecord& record) {
  // The BSD TIMESTAMP is local time without a year, the day padded with a space.
  std::tm local{};
  time_t seconds = record.time.tv_sec;
  ::localtime_r(&seconds, &local);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%s %2d %02d:%02d:%02d", kMonths[local.tm_mon % 12], local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  std::string tag = PrintableField(record.source, kMaxBsdTag);
  // These characters delimit TAG[PID]: and would make a reader end the tag early; "a:b" becomes
  // "a_b".
  for (char& c : tag)
    if (c == ':' || c == '[' || c == ']') c = '_';
  return Pri(record) + stamp + " " + PrintableField(record.hostName, kMaxHostName) + " " + tag + "[" +
         std::to_string(record.pid) + "]: " + record.message;
}

std::string OctetCounted(const std::string& record) { return std::to_string(record.size()) + " " + record; }

std::string CutRecord(const std::string& record, size_t max) {
  if (record.size() <= max) return record;
  // record[end] is the first byte dropped. With "a" and a two-byte letter cut to 2, it is a
  // continuation byte, so end steps back to 1 and only "a" stays.
  size_t end = max;
  // Back off over continuation bytes (10xxxxxx) to the start of their sequence.
  while (end > 0 && (static_cast<unsigned char>(record[end]) & 0xC0) == 0x80) --end;
  return record.substr(0, end);
}

}  // namespace eventlog

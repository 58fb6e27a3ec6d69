// Syslog facilities and levels (RFC 5424 section 6.2.1) by the names logger(1) and
// syslog.conf(5) take in -p FACILITY.LEVEL; the deprecated aliases (security, panic,
// error, warn) are read, never written. Header-only: the front end reads -p with it too.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string>

namespace eventlog {

constexpr int kFacilityUser = 1;
constexpr int kMaxFacility = 23;  // local7
constexpr int kMaxLevel = 7;      // debug

struct SyslogPriority {
  int facility = -1;  // -1: not given
  int level = -1;     // -1: not given
};

namespace priority_names {

struct Name {
  const char* name;
  int value;
};

// Written names first: the first entry of a value is the one FacilityName gives.
inline constexpr Name kFacilities[] = {
    {"kern", 0},     {"user", 1},     {"mail", 2},     {"daemon", 3},   {"auth", 4},
    {"syslog", 5},   {"lpr", 6},      {"news", 7},     {"uucp", 8},     {"cron", 9},
    {"authpriv", 10}, {"ftp", 11},    {"local0", 16},  {"local1", 17},  {"local2", 18},
    {"local3", 19},  {"local4", 20},  {"local5", 21},  {"local6", 22},  {"local7", 23},
    {"security", 4},
};

inline constexpr Name kLevels[] = {
    {"emerg", 0}, {"alert", 1}, {"crit", 2},  {"err", 3},  {"warning", 4}, {"notice", 5},
    {"info", 6},  {"debug", 7}, {"panic", 0}, {"error", 3}, {"warn", 4},
};

// A name from the table, or a decimal number up to max; -1 when neither.
template <size_t N>
inline int Decode(const std::string& text, const Name (&table)[N], int max) {
  for (const Name& n : table)
    if (text == n.name) return n.value;
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
  int value = static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
  return value <= max ? value : -1;
}

}  // namespace priority_names

inline bool ParsePriority(const std::string& text, SyslogPriority* priority, std::string* error) {
  using namespace priority_names;
  size_t dot = text.find('.');
  std::string level = dot == std::string::npos ? text : text.substr(dot + 1);
  if (dot != std::string::npos) {
    std::string facility = text.substr(0, dot);
    priority->facility = Decode(facility, kFacilities, kMaxFacility);
    if (priority->facility < 0) {
      *error = "unknown facility name '" + facility + "'";
      return false;
    }
  }
  priority->level = Decode(level, kLevels, kMaxLevel);
  if (priority->level < 0) {
    *error = "unknown priority name '" + level + "'";
    return false;
  }
  return true;
}

inline std::string FacilityName(int facility) {
  using namespace priority_names;
  for (const Name& n : kFacilities)
    if (n.value == facility) return n.name;
  return std::to_string(facility);
}

inline std::string LevelName(int level) {
  using namespace priority_names;
  for (const Name& n : kLevels)
    if (n.value == level) return n.name;
  return std::to_string(level);
}

// PRI = facility * 8 + level (RFC 5424 section 6.2.1).
inline int PriValue(int facility, int level) { return facility * 8 + level; }

}  // namespace eventlog

// Limits of event sources and reports.
#pragma once

#include <cstddef>

namespace eventlog {

// Registration key of every source; a source name is appended to it.
constexpr char kSourceKeyBase[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";
constexpr char kDefaultSource[] = "ORVNotify";
// Names held by a logger (characters, without the terminator).
constexpr size_t kMaxLoggerName = 127;
// A source name must be shorter than this, so that its key path stays below 260.
constexpr size_t kSourceNameLimit = 205;
constexpr size_t kMaxMessageFilePath = 260;
constexpr size_t kMaxInsertionString = 32767;
constexpr size_t kMaxInsertionStrings = 100;
// Types supported by a registered source: error, warning and information.
constexpr unsigned kTypesSupported = 7;
// Categories in the library's own message table.
constexpr unsigned short kOwnCategoryCount = 6;
// The event ReportEventLog reports.
constexpr unsigned long kDefaultEventId = 0x0005000A;

}  // namespace eventlog

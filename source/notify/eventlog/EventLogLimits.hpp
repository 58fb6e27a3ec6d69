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

// The longest remote record: one datagram's worth over UDP (RFC 5426 allows a longer
// message to be cut), and over TCP and TLS what receivers are asked to take (rsyslog's
// maxMessageSize goes to 64 kB; RFC 5425 asks for at least 8192).
constexpr size_t kMaxDatagramRecord = 8192;
constexpr size_t kMaxStreamRecord = 65536;
// Connect and send of a remote source when the options give no time-out.
constexpr int kDefaultRemoteTimeoutMs = 10000;

}  // namespace eventlog

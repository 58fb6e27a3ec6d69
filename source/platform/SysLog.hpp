// Event sources on top of syslog: the machine's event log.
//
// A source registered for this machine reports through syslog(3) with the source name
// as identity (facility user). A source registered for a server name sends each report
// as an RFC 5424 message in one UDP datagram (RFC 5426) to port 514 of that host.
//
// Handles are opaque: an unknown or closed handle is refused, never followed. All
// functions may be called from any thread.
#pragma once

#include <cstddef>
#include <string>

namespace syslogsource {

// The syslog port (RFC 5426).
constexpr unsigned short kSyslogPort = 514;
// The longest datagram sent; a longer message is cut (RFC 5426 allows truncation).
constexpr size_t kMaxDatagramBytes = 8192;
// RFC 5424 field limits.
constexpr size_t kMaxAppName = 48;
constexpr size_t kMaxHostName = 255;

// Returns a handle, or nullptr with *error set to the system's error number. server
// null or empty (or only the "\\" of a UNC prefix) means this machine.
void* RegisterSource(const char* server, const char* source, int* error);
// False for a handle that is not registered.
bool DeregisterSource(void* handle);
// Writes one report; returns 0 or the system's error number (EBADF for an unknown
// handle).
int ReportToSource(void* handle, int eventType, const std::string& message);

// The syslog severity (RFC 5424, 0..7) of an event type: 0 success, 1 error,
// 2 warning, 4 information, 8 audit success, 16 audit failure.
int SeverityOfEventType(int eventType);

// The RFC 5424 line a remote source sends (exposed for tests).
std::string FormatRfc5424(int severity, const std::string& appName, const std::string& message);
// A source name made fit for an identity or APP-NAME: printable ASCII without space,
// ':' or brackets, at most kMaxAppName characters; "-" when nothing is left.
std::string SyslogIdentity(const std::string& source);

}  // namespace syslogsource

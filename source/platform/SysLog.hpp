// The machine's own log through syslog(3): the /dev/log socket.
//
// All functions may be called from any thread.
#pragma once

#include <string>

namespace syslogsource {

// The syslog severity (RFC 5424, 0..7) of an event type: 0 success, 1 error,
// 2 warning, 4 information, 8 audit success, 16 audit failure.
int SeverityOfEventType(int eventType);

// A source name made fit for an identity: printable ASCII without space, ':' or
// brackets, at most 48 characters; "-" when nothing is left.
std::string SyslogIdentity(const std::string& source);

// One message through syslog(3) under identity, with its process id.
void WriteLocal(const std::string& identity, int facility, int level, const std::string& message);

}  // namespace syslogsource

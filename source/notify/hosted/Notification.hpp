// Notification: what one send hands every hosted service: title, body, severity, and the
// identity a receiver uses to drop repeats (the same on every retry), the time it was
// made and the sending host. A value type.
#pragma once

#include <string>

namespace hosted {

enum class Severity { kInfo = 0, kWarning = 1, kError = 2, kCritical = 3 };

// "info", "warning", "error", "critical".
const char* SeverityName(Severity severity);
// One of the names above (any case); false for anything else.
bool ParseSeverity(const std::string& name, Severity* severity);

struct Notification {
  std::string title;
  std::string body;
  Severity severity = Severity::kInfo;
  std::string id;           // "msg_" and 32 hex digits of the random generator of OpenSSL
  long long timestamp = 0;  // Unix seconds
  std::string source;       // the host name

  // title and body as given, a fresh id, the time now and this host's name.
  static Notification Make(const std::string& title, const std::string& body, Severity severity);
};

// Whether a destination whose min_severity is minimum takes a notification of severity.
inline bool Takes(Severity minimum, Severity severity) { return static_cast<int>(severity) >= static_cast<int>(minimum); }

// Unix seconds as an RFC 3339 date-time in UTC ("2027-01-02T22:10:14Z").
std::string Rfc3339(long long unixSeconds);

}  // namespace hosted

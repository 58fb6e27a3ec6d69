// The machine's log through syslog(3).
#include "source/platform/SysLog.hpp"

#include <syslog.h>

#include <mutex>

namespace syslogsource {

namespace {

constexpr size_t kMaxIdentity = 48;  // RFC 5424 APP-NAME

// openlog() keeps one identity for the whole process, so each report sets it, writes
// and resets it under this lock.
std::mutex& LocalLogLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

}  // namespace

int SeverityOfEventType(int eventType) {
  switch (eventType) {
    case 0: return LOG_NOTICE;    // success
    case 1: return LOG_ERR;       // error
    case 2: return LOG_WARNING;   // warning
    case 4: return LOG_INFO;      // information
    case 8: return LOG_NOTICE;    // audit success
    case 16: return LOG_WARNING;  // audit failure
    // Any unlisted value, a combination such as 3 included, counts as information.
    default: return LOG_INFO;
  }
}

std::string SyslogIdentity(const std::string& source) {
  std::string out;
  for (char c : source) {
    if (out.size() == kMaxIdentity) break;
    bool plain = c > 32 && c < 127 && c != ':' && c != '[' && c != ']';
    out += plain ? c : '_';
  }
  return out.empty() ? "-" : out;
}

void WriteLocal(const std::string& identity, int facility, int level, const std::string& message) {
  std::lock_guard<std::mutex> lock(LocalLogLock());
  ::openlog(identity.c_str(), LOG_PID, LOG_USER);
  ::syslog(LOG_MAKEPRI(facility << 3, level), "%s", message.c_str());
  ::closelog();
}

}  // namespace syslogsource

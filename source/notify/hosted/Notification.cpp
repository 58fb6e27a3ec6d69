#include "source/notify/hosted/Notification.hpp"

#include <openssl/rand.h>
#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <ctime>

namespace hosted {

namespace {
const char* const kSeverityNames[] = {"info", "warning", "error", "critical"};

// Receivers use the id to drop repeats, so ids must not repeat across processes: the
// OpenSSL generator, never the library's reproducible one.
std::string NewId() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    // Without entropy: the time and process still tell notifications apart.
    std::snprintf(reinterpret_cast<char*>(bytes), sizeof bytes, "%08lx%07x",
                  static_cast<long>(std::time(nullptr)), static_cast<unsigned>(getpid()) & 0xFFFFFFFu);
  }
  std::string id = "msg_";
  static const char kHex[] = "0123456789abcdef";
  for (unsigned char b : bytes) {
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

// The host name, read once per process (not a system call per notification).
const std::string& HostName() {
  static const std::string host = [] {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return std::string("localhost");
    return std::string(name);
  }();
  return host;
}
}  // namespace

const char* SeverityName(Severity severity) { return kSeverityNames[static_cast<int>(severity)]; }

bool ParseSeverity(const std::string& name, Severity* severity) {
  for (int i = 0; i < 4; ++i) {
    if (strcasecmp(name.c_str(), kSeverityNames[i]) == 0) {
      *severity = static_cast<Severity>(i);
      return true;
    }
  }
  return false;
}

Notification Notification::Make(const std::string& title, const std::string& body, Severity severity) {
  Notification n;
  n.title = title;
  n.body = body;
  n.severity = severity;
  n.id = NewId();
  n.timestamp = static_cast<long long>(std::time(nullptr));
  n.source = HostName();
  return n;
}

std::string Rfc3339(long long unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  struct tm parts {};
  gmtime_r(&t, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

}  // namespace hosted

// Event sources over syslog(3) and RFC 5424 / RFC 5426 (syslog over UDP).
#include "source/platform/SysLog.hpp"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>

#include "source/platform/AddrInfoList.hpp"

namespace syslogsource {

namespace {

// Turns registered event sources into reports, either to the local syslog or as UDP datagrams to
// one host. Registration resolves the host and opens the socket once, then files the entry in a
// shared table under its own address, which becomes the handle. A report looks the handle up and
// keeps a shared reference, so a concurrent deregistration cannot close the socket in the middle
// of a send. The table lock covers only map access; name resolution and sending run outside it.
struct Source {
  std::string identity;
  bool remote = false;
  int fd = -1;
  sockaddr_storage address{};
  socklen_t addressLength = 0;
  ~Source() {
    if (fd >= 0) ::close(fd);
  }
};

// The key is only compared, never dereferenced, so any pointer value can be looked up.
struct HandleTable {
  std::mutex mutex;
  std::map<void*, std::shared_ptr<Source>> sources;
};

// Never destroyed: handles may still be closed while static objects go away.
HandleTable& Table() {
  static HandleTable* table = new HandleTable;
  return *table;
}

// openlog() keeps one identity for the whole process, so each report sets it, writes
// and resets it under this lock.
std::mutex& LocalLogLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::string ServerHost(const char* server) {
  std::string host = server ? server : "";
  while (!host.empty() && host[0] == '\\') host.erase(0, 1);  // "\\host" names a machine
  // An IPv6 literal loses its brackets, since the resolver expects "::1" and not "[::1]".
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return host;
}

// Takes the first address for which a socket can be created. UDP sends nothing here, so success
// does not show that the host is reachable.
bool Resolve(const std::string& host, Source* source, int* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  std::string port = std::to_string(kSyslogPort);
  AddrInfoList list;
  int rc = GetAddrInfo(host.c_str(), port.c_str(), &hints, &list);
  if (rc != 0) {
    *error = (rc == EAI_SYSTEM && errno != 0) ? errno : EHOSTUNREACH;
    return false;
  }
  *error = EAFNOSUPPORT;
  for (addrinfo* ai = list.get(); ai != nullptr; ai = ai->ai_next) {
    int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) {
      *error = errno;
      continue;
    }
    source->fd = fd;
    // Copied because the address list is local to this call, while the source needs the address
    // for each report.
    std::memcpy(&source->address, ai->ai_addr, ai->ai_addrlen);
    source->addressLength = ai->ai_addrlen;
    break;
  }
  return source->fd >= 0;
}

std::string HostName() {
  char name[kMaxHostName + 1] = {0};
  // One byte is held back, so the zeroed array stays terminated even if a long name is cut. "-" is
  // the RFC 5424 nil value.
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "-";
  std::string host;
  // A space or control character would break the space-separated header: "my host" becomes
  // "my_host".
  for (const char* p = name; *p; ++p) host += (*p > 32 && *p < 127) ? *p : '_';
  return host;
}

// RFC 5424 TIMESTAMP in UTC with microseconds: 2003-10-11T22:14:15.003000Z.
std::string Timestamp() {
  timeval now{};
  ::gettimeofday(&now, nullptr);
  std::tm utc{};
  time_t seconds = now.tv_sec;
  ::gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06ldZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<long>(now.tv_usec));
  return text;
}

std::shared_ptr<Source> Find(void* handle) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.sources.find(handle);
  return it == table.sources.end() ? nullptr : it->second;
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
    if (out.size() == kMaxAppName) break;
    bool plain = c > 32 && c < 127 && c != ':' && c != '[' && c != ']';
    out += plain ? c : '_';
  }
  return out.empty() ? "-" : out;
}

// LOG_USER is already shifted past the three severity bits (8), so adding LOG_ERR (3) gives "<11>1
// ".
std::string FormatRfc5424(int severity, const std::string& appName, const std::string& message) {
  // <PRI>VERSION SP TIMESTAMP SP HOSTNAME SP APP-NAME SP PROCID SP MSGID SP SD [SP MSG]
  std::string line = "<" + std::to_string(LOG_USER + severity) + ">1 " + Timestamp() + " " +
                     HostName() + " " + SyslogIdentity(appName) + " " +
                     std::to_string(::getpid()) + " - -";
  if (!message.empty()) line += " " + message;
  // The limit covers header and message together, so a long message loses its tail and the header
  // stays whole.
  if (line.size() > kMaxDatagramBytes) line.resize(kMaxDatagramBytes);
  return line;
}

void* RegisterSource(const char* server, const char* source, int* error) {
  int ignored = 0;
  if (error == nullptr) error = &ignored;
  *error = 0;
  auto entry = std::make_shared<Source>();
  entry->identity = SyslogIdentity(source ? source : "");
  std::string host = ServerHost(server);
  if (!host.empty()) {
    entry->remote = true;
    if (!Resolve(host, entry.get(), error)) return nullptr;
  }
  // Read before the move below, which leaves entry empty.
  void* handle = entry.get();
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  table.sources[handle] = std::move(entry);
  return handle;
}

bool DeregisterSource(void* handle) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  // Drops the table's reference only; the socket closes once a report still in progress lets go of
  // its own.
  return table.sources.erase(handle) == 1;
}

int ReportToSource(void* handle, int eventType, const std::string& message) {
  std::shared_ptr<Source> source = Find(handle);
  if (!source) return EBADF;
  int severity = SeverityOfEventType(eventType);
  if (source->remote) {
    std::string line = FormatRfc5424(severity, source->identity, message);
    // Not connected: an ICMP error for one datagram must not fail the next report.
    ssize_t sent = ::sendto(source->fd, line.data(), line.size(), MSG_NOSIGNAL,
                            reinterpret_cast<const sockaddr*>(&source->address), source->addressLength);
    return sent < 0 ? errno : 0;
  }
  // openlog() may keep the identity pointer rather than a copy. The lock stops another report from
  // replacing it, and the local shared reference keeps the string alive until closelog().
  std::lock_guard<std::mutex> lock(LocalLogLock());
  ::openlog(source->identity.c_str(), LOG_PID, LOG_USER);
  ::syslog(LOG_USER | severity, "%s", message.c_str());
  ::closelog();
  // syslog() returns no result, so a local report has no failure to pass on.
  return 0;
}

}  // namespace syslogsource

// EventSource: an opened event source, where its reports go and how they are written.
// On this machine: the journal's native protocol when its socket is there, otherwise
// syslog(3); on a server: RFC 5424 (or RFC 3164) records over UDP, TCP or TLS.
// Handles given out to C callers name sources in a process-wide table, so an unknown or
// closed handle is refused, never followed. Thread-safe: reports through one source are
// serialised by its lock.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "orvnotify/orvnotify_event.h"
#include "source/notify/eventlog/EventLogMessages.hpp"
#include "source/notify/eventlog/SyslogConnection.hpp"
#include "source/util/net/TlsSettings.hpp"

namespace eventlog {

// A source's options with their own copies of the file names.
struct SourceOptions {
  ORVEventLogOptions values{};
  net::TlsSettings tls;
  int callTimeoutMs = 0;  // the open and each report as a whole (0: no limit beyond each wait's)
};

// Defaults filled; false when a value is out of range.
bool CheckOptions(const ORVEventLogOptions* given, SourceOptions* checked);

class EventSource {
 public:
  // ORV_OK with *opened set, or the failure's code (a remote TCP or TLS server is
  // connected here).
  static int Open(const char* server, const char* source, const SourceOptions& options,
                  std::shared_ptr<EventSource>* opened);
  // ORV_OK or the failure's code.
  int Report(const EventReport& report);
  // The time-out of each later report as a whole, in milliseconds (0: none).
  void SetCallTimeout(int ms);

 private:
  EventSource() = default;
  int Level(int eventType) const;
  int Facility() const;
  int ReportRemote(const EventReport& report);
  int ReportLocal(const EventReport& report);

  std::string m_source;    // as given
  std::string m_identity;  // fit for a syslog identity
  ORVEventLogOptions m_options{};  // the file names are in m_remote's TLS settings
  int m_callTimeoutMs = 0;
  std::unique_ptr<SyslogConnection> m_remote;
  std::mutex m_lock;
};

void* AddHandle(std::shared_ptr<EventSource> source);
std::shared_ptr<EventSource> FindHandle(void* handle);
// False for a handle that is not in the table.
bool RemoveHandle(void* handle);

}  // namespace eventlog

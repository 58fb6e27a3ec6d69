// Event sources: the local log (journal or syslog(3)) or a remote syslog receiver.
#include "source/notify/eventlog/EventSource.hpp"

#include <unistd.h>

#include <cerrno>
#include <map>

#include "source/notify/eventlog/EventLogLimits.hpp"
#include "source/notify/eventlog/SyslogPriority.hpp"
#include "source/notify/eventlog/SyslogRecord.hpp"
#include "source/platform/JournalNative.hpp"
#include "source/platform/SysLog.hpp"

namespace eventlog {

namespace {

// Opens event sources, checks their options and sends each report either to one remote syslog
// receiver or to this machine's log. CheckOptions fills a SourceOptions, and Open turns it into an
// EventSource that is remote exactly when a server name is left after its backslashes are dropped.
// Report takes the source's lock and picks the way by whether m_remote is set. The table maps the
// handles of C callers to shared pointers, so a source found by FindHandle outlives a RemoveHandle
// made meanwhile. Its mutex guards the map alone, not the sources.
struct HandleTable {
  std::mutex mutex;
  std::map<void*, std::shared_ptr<EventSource>> sources;
};

// Never destroyed: handles may still be closed while static objects go away.
HandleTable& Table() {
  static HandleTable* table = new HandleTable;
  return *table;
}

// The errno value is folded into the code: error 13 becomes ORV_EVENT_SYSTEM - 13, so subtracting
// the result from ORV_EVENT_SYSTEM gives it back.
int SystemFailure(int error) { return ORV_EVENT_SYSTEM - error; }

bool InRange(int value, int max) { return value == ORV_SYSLOG_DEFAULT || (value >= 0 && value <= max); }

}  // namespace

// Fills *out even when it returns false, so the result must be checked before use. Null options
// mean the defaults and skip the range checks; out->callTimeoutMs is left as it was.
bool CheckOptions(const ORVEventLogOptions* given, SourceOptions* out) {
  ORVEventLogOptions* checked = &out->values;
  InitEventLogOptions(checked);
  if (given != nullptr) *checked = *given;
  // Zero stands for the default wait; a negative value passes through here and is refused by the
  // last check.
  if (checked->timeoutMs == 0) checked->timeoutMs = kDefaultRemoteTimeoutMs;
  out->tls = net::TlsSettings();
  if (checked->caFile != nullptr) out->tls.cacert = checked->caFile;
  if (checked->certFile != nullptr) out->tls.cert = checked->certFile;
  if (checked->keyFile != nullptr) out->tls.key = checked->keyFile;
  // The copies hold the names; the caller's pointers may go.
  checked->caFile = checked->certFile = checked->keyFile = nullptr;
  if (given == nullptr) return true;
  return InRange(given->facility, kMaxFacility) && InRange(given->level, kMaxLevel) &&
         given->transport >= ORV_SYSLOG_UDP && given->transport <= ORV_SYSLOG_TLS &&
         (given->format == ORV_SYSLOG_RFC5424 || given->format == ORV_SYSLOG_RFC3164) && given->timeoutMs >= 0;
}

// Nothing else can see the entry until *opened is set, so its fields are filled without the lock.
// On failure *opened keeps its old value and the entry is freed.
int EventSource::Open(const char* server, const char* source, const SourceOptions& options,
                      std::shared_ptr<EventSource>* opened) {
  std::shared_ptr<EventSource> entry(new EventSource);
  entry->m_source = source != nullptr ? source : "";
  entry->m_identity = syslogsource::SyslogIdentity(entry->m_source);
  entry->m_options = options.values;
  entry->m_callTimeoutMs = options.callTimeoutMs;
  std::string name = server != nullptr ? server : "";
  while (!name.empty() && name[0] == '\\') name.erase(0, 1);
  // A null or empty server, or one of backslashes only, leaves m_remote unset, which means the
  // local log.
  if (!name.empty()) {
    SyslogServer target;
    if (!ParseSyslogServer(name, &target)) return ORV_EVENT_BAD_OPTION;
    entry->m_remote = std::make_unique<SyslogConnection>(
        target, static_cast<SyslogTransport>(options.values.transport), options.values.timeoutMs, options.tls);
    int rc = entry->m_remote->Open(Deadline::In(options.callTimeoutMs));
    if (rc != ORV_OK) return rc;
  }
  *opened = std::move(entry);
  return ORV_OK;
}

// Waits for a report in progress, since Report holds the same lock while it sends; the new value
// counts from the next one.
void EventSource::SetCallTimeout(int ms) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_callTimeoutMs = ms;
}

int EventSource::Level(int eventType) const {
  return m_options.level != ORV_SYSLOG_DEFAULT ? m_options.level : syslogsource::SeverityOfEventType(eventType);
}

int EventSource::Facility() const {
  return m_options.facility != ORV_SYSLOG_DEFAULT ? m_options.facility : kFacilityUser;
}

// The lock is held through the whole send, because SyslogConnection serves one thread at a time.
int EventSource::Report(const EventReport& report) {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_remote ? ReportRemote(report) : ReportLocal(report);
}

int EventSource::ReportRemote(const EventReport& report) {
  SyslogRecord record;
  StampRecord(&record);
  record.facility = Facility();
  record.level = Level(report.type);
  record.source = m_source;
  record.category = report.category;
  record.eventId = report.eventId;
  // The old format has no structured data: the message carries the fields, as on this
  // machine's log.
  bool bsd = m_options.format == ORV_SYSLOG_RFC3164;
  record.message = bsd ? EventLine(report) : EventText(report);
  // The deadline starts here, with the lock already held, so time spent waiting behind another
  // report is not charged to this one.
  return m_remote->Send(bsd ? FormatRfc3164(record) : FormatRfc5424(record), Deadline::In(m_callTimeoutMs));
}

int EventSource::ReportLocal(const EventReport& report) {
  // Looked up again for each report, so a source opened before the journal's socket appeared uses
  // it once it is there.
  const std::string path = journal::SocketPath();
  if (journal::IsSocket(path)) {
    journal::Fields fields = {
        {"MESSAGE", EventText(report)},
        {"PRIORITY", std::to_string(Level(report.type))},
        {"SYSLOG_FACILITY", std::to_string(Facility())},
        {"SYSLOG_IDENTIFIER", m_identity},
        {"SYSLOG_PID", std::to_string(::getpid())},
        {"ORVNOTIFY_CATEGORY", std::to_string(report.category)},
        {"ORVNOTIFY_EVENT_ID", std::to_string(report.eventId)},
    };
    int error = journal::Send(path, journal::Serialize(fields));
    // A socket nobody reads (the journal is not running) leaves syslog(3) to take it.
    if (error != ECONNREFUSED && error != ENOENT) return error == 0 ? ORV_OK : SystemFailure(error);
  }
  // Syslog(3) has no separate fields, so the text is EventLine's, as in the old remote format.
  syslogsource::WriteLocal(m_identity, Facility(), Level(report.type), EventLine(report));
  return ORV_OK;
}

void* AddHandle(std::shared_ptr<EventSource> source) {
  // Taken before the move below empties source. The table's reference keeps the object alive, so
  // its address cannot be reused for another source while the handle is listed.
  void* handle = source.get();
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  table.sources[handle] = std::move(source);
  return handle;
}

std::shared_ptr<EventSource> FindHandle(void* handle) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.sources.find(handle);
  return it == table.sources.end() ? nullptr : it->second;
}

// Drops only the table's reference. Closing a handle twice finds nothing the second time and gives
// false.
bool RemoveHandle(void* handle) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  return table.sources.erase(handle) == 1;
}

}  // namespace eventlog

// CEventLoggerImpl: event sources registered under the application log's key, opened
// through the event-log service and reported to with insertion strings.
#include "source/notify/eventlog/EventLoggerImpl.hpp"

#include <fcntl.h>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "frame/DebugTrace.hpp"
#include "orvnotify/orvnotify_event.h"
#include "source/notify/eventlog/EventLogLimits.hpp"
#include "source/notify/eventlog/EventLogMessages.hpp"
#include "source/notify/eventlog/EventSource.hpp"
#include "source/platform/ModuleFile.hpp"
#include "source/platform/ProcessUser.hpp"
#include "source/platform/Registry.hpp"

namespace {

using namespace eventlog;

// At most 127 characters are copied over a zeroed field, so the last byte stays zero and the name
// is terminated even when it is cut.
void CopyName(char (&field)[128], const char* name) {
  std::memset(field, 0, sizeof field);
  if (name != nullptr) std::strncpy(field, name, kMaxLoggerName);
}

bool IsEmpty(const char* s) { return s == nullptr || *s == '\0'; }

// The source's key; "" when the name would not stay one key below the base.
std::string SourceKey(const char* source) {
  // source must not be null; the callers test that first. "Billing" gives the base key with
  // Billing behind it, while a name with a backslash would reach a key further down and is
  // refused.
  std::string key = std::string(kSourceKeyBase) + source;
  if (std::strchr(source, '\\') != nullptr || !CRegistry::IsSafeKeyPath(key)) return "";
  return key;
}

bool IsReadableFile(const char* path) {
  // Opening the file tests whether this process may read it, which its mere existence would not
  // show.
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // A directory can be opened read-only too, so it has to be ruled out by its type.
  bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  ::close(fd);
  return ok;
}

// Folds an errno value into the result code by subtracting it from ORV_EVENT_SYSTEM.
int SystemFailure(int error) { return ORV_EVENT_SYSTEM - error; }

}  // namespace

CEventLoggerImpl::CEventLoggerImpl(const char* source, const char* server) {
  CopyName(m_source, source);
  CopyName(m_server, server);
  eventlog::CheckOptions(nullptr, &m_options);
}

CEventLoggerImpl::~CEventLoggerImpl() { CloseSource(); }

// Only the stored names change; a source that is open goes on under its old name until the next
// OpenSource.
void CEventLoggerImpl::SetSource(const char* source, const char* server) {
  CopyName(m_source, source);
  CopyName(m_server, server);
}

int CEventLoggerImpl::SetOptions(const ORVEventLogOptions* options) {
  // Checked into a local first, so a refused set leaves the earlier options in force.
  eventlog::SourceOptions checked;
  if (!eventlog::CheckOptions(options, &checked)) return ORV_EVENT_BAD_OPTION;
  m_options = checked;
  return ORV_OK;
}

void CEventLoggerImpl::SetTimeout(int ms) {
  m_timeoutMs = ms > 0 ? ms : 0;
  // The time-out is stored for the next open and also handed to the source that is open now. The
  // shared pointer keeps that source alive during the call.
  std::shared_ptr<eventlog::EventSource> open = m_handle != nullptr ? eventlog::FindHandle(m_handle) : nullptr;
  if (open) open->SetCallTimeout(m_timeoutMs);
}

int CEventLoggerImpl::OpenSource() {
  // The old handle goes first, so a failed open leaves the logger closed and not on its former
  // source.
  CloseSource();
  // Copied at each open because SetOptions replaces m_options as a whole; this way SetOptions and
  // SetTimeout may be called in either order.
  m_options.callTimeoutMs = m_timeoutMs;
  const char* source = m_source[0] ? m_source : kDefaultSource;
  // Only a plain (ASCII-led) name is taken as a server.
  const char* server = (m_server[0] && static_cast<unsigned char>(m_server[0]) < 0x80) ? m_server : nullptr;
  return OpenEventSource(server, source, m_options, &m_handle);
}

int CEventLoggerImpl::CloseSource() {
  if (m_handle != nullptr) eventlog::RemoveHandle(m_handle);
  // Cleared so that a second close, or the destructor after a close, does not remove the handle
  // again.
  m_handle = nullptr;
  return ORV_OK;
}

int CEventLoggerImpl::ReportEvent(int type, unsigned short category, unsigned long eventId,
                                  size_t count, const char* const* strings) {
  if (m_handle == nullptr) return ORV_EVENT_NOT_OPEN;
  return ReportEvent(m_handle, type, category, eventId, count, strings);
}

int CEventLoggerImpl::CreateSource(const char* source, const char* messageFile,
                                   unsigned short categoryCount) {
  // The default source takes only the built-in message file, so a file without a source name is
  // refused.
  if (IsEmpty(source) && !IsEmpty(messageFile)) return ORV_EVENT_BAD_SOURCE;
  // The base key has 55 characters: a name of 204 makes a path of 259, and one of 205 is refused.
  if (!IsEmpty(source) && std::strlen(source) >= kSourceNameLimit) return ORV_EVENT_BAD_SOURCE;
  if (messageFile != nullptr && std::strlen(messageFile) > kMaxMessageFilePath) return ORV_EVENT_FILE_TOO_LONG;
  if (IsEmpty(source)) source = kDefaultSource;
  std::string key = SourceKey(source);
  if (key.empty()) return ORV_EVENT_BAD_SOURCE;

  std::string file;
  if (IsEmpty(messageFile)) {
    // The library is its own message file.
    file = OwnModulePath();
    if (file.empty() || file.size() > kMaxMessageFilePath) return ORV_EVENT_MESSAGE_FILE;
    // The caller's count is replaced, since it would not describe the library's own table.
    categoryCount = kOwnCategoryCount;
  } else {
    file = messageFile;
  }
  // Tested before the registry is touched, so an unreadable file leaves no key behind.
  if (!IsReadableFile(file.c_str())) {
    DebugTrace(ORV_TRACE_ERROR, "CEventLoggerImpl::CreateSource", "Can not access file %s!\n", file.c_str());
    return ORV_EVENT_MESSAGE_FILE;
  }

  CRegistry registry(key.c_str());
  if (!registry.Create()) {
    DebugTrace(ORV_TRACE_ERROR, "CEventLoggerImpl::CreateSource", "Open registry failed!\n");
    return ORV_EVENT_REGISTRY;
  }
  // The writes stop at the first failure. One file serves categories, events and parameters alike.
  bool written = registry.WriteString("CategoryMessageFile", file.c_str()) &&
                 registry.WriteString("EventMessageFile", file.c_str()) &&
                 registry.WriteString("ParameterMessageFile", file.c_str()) &&
                 registry.WriteDword("CategoryCount", categoryCount) &&
                 registry.WriteDword("TypesSupported", kTypesSupported);
  if (!written) {
    DebugTrace(ORV_TRACE_ERROR, "CEventLoggerImpl::CreateSource", "Write registry failed!\n");
    return ORV_EVENT_REGISTRY;
  }
  return ORV_OK;
}

int CEventLoggerImpl::RemoveSource(const char* source) {
  // CreateSource registers no name this long, so there is nothing to remove. An empty name does
  // not stand for the default source here, as it does in CreateSource.
  if (IsEmpty(source) || std::strlen(source) >= kSourceNameLimit) return ORV_OK;
  std::string key = SourceKey(source);
  if (key.empty()) return ORV_EVENT_BAD_SOURCE;
  CRegistry registry(key.c_str());
  // A source that is not registered ends here with ORV_EVENT_REGISTRY.
  if (!registry.Open()) return ORV_EVENT_REGISTRY;
  if (!registry.DeleteKeyTree()) return ORV_EVENT_REGISTRY;
  return ORV_OK;
}

int CEventLoggerImpl::OpenEventSource(const char* server, const char* source, const ORVEventLogOptions* options,
                                      void** handle, int timeoutMs) {
  // Cleared before the options are checked, so the caller finds null after a refused option too.
  if (handle != nullptr) *handle = nullptr;
  eventlog::SourceOptions checked;
  if (!eventlog::CheckOptions(options, &checked)) return ORV_EVENT_BAD_OPTION;
  checked.callTimeoutMs = timeoutMs > 0 ? timeoutMs : 0;
  return OpenEventSource(server, source, checked, handle);
}

// The options must have passed CheckOptions already. OpenSource comes here directly with its
// stored ones, which is why *handle is cleared here as well.
int CEventLoggerImpl::OpenEventSource(const char* server, const char* source, const eventlog::SourceOptions& checked,
                                      void** handle) {
  if (handle != nullptr) *handle = nullptr;
  if (IsEmpty(source) || handle == nullptr || std::strlen(source) >= kSourceNameLimit)
    return ORV_EVENT_BAD_SOURCE;
  std::string key = SourceKey(source);
  if (key.empty()) return ORV_EVENT_BAD_SOURCE;

  // A source that was never registered reports under its own name all the same, as
  // logger(1) does: the message file only turns identifiers into texts, and the
  // library's own table does that. A registration that is there must be sound.
  CRegistry registry(key.c_str());
  // Three cases: a key that opens must name a readable message file, a missing key is accepted,
  // and a key that is there but does not open is an error.
  if (registry.Open()) {
    // Room for the longest path CreateSource accepts, 260 characters, and the terminator.
    char file[kMaxMessageFilePath + 1];
    if (!registry.ReadString("EventMessageFile", file, sizeof file)) return ORV_EVENT_REGISTRY;
    if (!IsReadableFile(file)) return ORV_EVENT_MESSAGE_FILE;
  } else if (!registry.Missing()) {
    return ORV_EVENT_REGISTRY;
  }

  std::shared_ptr<eventlog::EventSource> opened;
  int rc = eventlog::EventSource::Open(server, source, checked, &opened);
  if (rc != ORV_OK) {
    DebugTrace(ORV_TRACE_ERROR, "CEventLoggerImpl::OpenEventSource", "opening %s on %s failed: %d [%s(%d)]\n",
               source, IsEmpty(server) ? "this machine" : server, rc, ORV_POS);
    return rc;
  }
  *handle = eventlog::AddHandle(std::move(opened));
  return ORV_OK;
}

bool CEventLoggerImpl::IsRegistered(const char* source) {
  std::string key = IsEmpty(source) ? "" : SourceKey(source);
  // False covers a missing key and one that cannot be opened; callers cannot tell them apart.
  return !key.empty() && CRegistry(key.c_str()).Open();
}

int CEventLoggerImpl::CloseEventSource(void* handle) {
  if (handle != nullptr) eventlog::RemoveHandle(handle);
  return ORV_OK;
}

int CEventLoggerImpl::ReportEvent(void* handle, int type, unsigned short category,
                                  unsigned long eventId, size_t count, const char* const* strings) {
  eventlog::EventReport report;
  ProcessUser user = CurrentProcessUser();
  report.user = user.name;
  report.uid = user.uid;
  if (count > 0 && strings == nullptr) return ORV_EVENT_BAD_STRING;
  for (size_t i = 0; i < count; ++i) {
    // strnlen looks at no more than 32768 bytes, so the cost stays bounded for a huge string. A
    // length of 32767 passes and 32768 is refused.
    if (strings[i] == nullptr || ::strnlen(strings[i], kMaxInsertionString + 1) > kMaxInsertionString)
      return ORV_EVENT_BAD_STRING;
    // The report borrows the caller's strings, which must stay valid until Report returns.
    report.strings.push_back(strings[i]);
  }
  report.type = type;
  report.category = category;
  // Where unsigned long has 64 bits, only the low 32 are kept.
  report.eventId = static_cast<uint32_t>(eventId);

  // The shared pointer keeps the source alive until the report is done, even if another thread
  // closes the handle meanwhile.
  std::shared_ptr<eventlog::EventSource> source = eventlog::FindHandle(handle);
  if (!source) return SystemFailure(EBADF);
  int rc = source->Report(report);
  if (rc != ORV_OK)
    DebugTrace(ORV_TRACE_ERROR, "CEventLoggerImpl::ReportEvent", "the report failed: %d\n", rc);
  return rc;
}

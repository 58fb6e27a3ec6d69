// The event-log C exports and the process-wide default logger behind ReportEventLog.
#include <cstdarg>
#include <mutex>

#include "frame/ExportEdge.hpp"
#include "orvnotify/orvnotify_event.h"
#include "source/notify/eventlog/EventLogLimits.hpp"
#include "source/notify/eventlog/EventLoggerImpl.hpp"

namespace {

// Made empty at load; its destructor closes it at unload. The lock keeps two threads'
// first reports from opening (and closing) it at the same time.
CEventLoggerImpl g_defaultLogger;
std::mutex g_defaultLoggerLock;

}  // namespace

extern "C" {

// Makes source the name behind the default logger and leaves it open, so later ReportEventLog
// calls use it. A second call replaces the first, because OpenSource closes the handle it holds
// before it opens another.
ORVNOTIFY_API int InitDefaultEventSource(const char* source) {
  return ExportEdge(ORV_EVENT_NO_MEMORY, ORV_EVENT_SYSTEM, [&] {
    if (source == nullptr) source = eventlog::kDefaultSource;
    std::lock_guard<std::mutex> lock(g_defaultLoggerLock);
    g_defaultLogger.SetSource(source, nullptr);
    // Initialising registers a source that is not registered yet.
    int rc = CEventLoggerImpl::IsRegistered(source) ? g_defaultLogger.OpenSource() : ORV_EVENT_REGISTRY;
    if (rc == ORV_OK) return rc;
    rc = CEventLoggerImpl::CreateSource(source, nullptr, 0);
    if (rc != ORV_OK) return rc;
    return g_defaultLogger.OpenSource();
  });
}

ORVNOTIFY_API int ReportEventLog(int eventType, unsigned short category, const char* text) {
  return ExportEdge(ORV_EVENT_NO_MEMORY, ORV_EVENT_SYSTEM, [&] {
    // Held for the whole report, so InitDefaultEventSource cannot swap the handle between the
    // IsOpen test and the report. Reports through the default logger therefore run one at a time.
    std::lock_guard<std::mutex> lock(g_defaultLoggerLock);
    if (!g_defaultLogger.IsOpen()) {
      g_defaultLogger.SetSource(eventlog::kDefaultSource, nullptr);
      int rc = g_defaultLogger.OpenSource();
      if (rc != ORV_OK) return rc;
    }
    // A null text becomes a null insertion string, which ReportEvent refuses with
    // ORV_EVENT_BAD_STRING.
    const char* strings[1] = {text};
    return g_defaultLogger.ReportEvent(eventType, category, eventlog::kDefaultEventId, 1, strings);
  });
}

// Without a source and a message file, the default source is registered. Without a message file,
// categoryCount is ignored in favour of the built-in count.
ORVNOTIFY_API int CreateEventSource(const char* source, const char* messageFile, unsigned short categoryCount) {
  return ExportEdge(ORV_EVENT_NO_MEMORY, ORV_EVENT_SYSTEM,
                    [&] { return CEventLoggerImpl::CreateSource(source, messageFile, categoryCount); });
}

ORVNOTIFY_API int RemoveEventSource(const char* source) {
  return ExportEdge(ORV_EVENT_NO_MEMORY, ORV_EVENT_SYSTEM,
                    [&] { return CEventLoggerImpl::RemoveSource(source); });
}

// On success the caller owns *handle and gives it back with CloseEventSource. Null options select
// the defaults.
ORVNOTIFY_API int OpenEventSource(const char* server, const char* source, void** handle) {
  return ExportEdge(ORV_EVENT_NO_MEMORY, ORV_EVENT_SYSTEM,
                    [&] { return CEventLoggerImpl::OpenEventSource(server, source, nullptr, handle); });
}

// Call this before setting single fields, as Deliver does, so that the fields left alone hold
// defined values.
ORVNOTIFY_API void InitEventLogOptions(ORVEventLogOptions* options) {
  if (options == nullptr) return;
  options->facility = ORV_SYSLOG_DEFAULT;
  options->level = ORV_SYSLOG_DEFAULT;
  options->transport = ORV_SYSLOG_UDP;
  options->format = ORV_SYSLOG_RFC5424;
  options->timeoutMs = 0;
  options->caFile = nullptr;
  options->certFile = nullptr;
  options->keyFile = nullptr;
}

ORVNOTIFY_API int OpenEventSourceEx(const char* server, const char* source, const ORVEventLogOptions* options,
                                    void** handle) {
  return ExportEdge(ORV_EVENT_NO_MEMORY, ORV_EVENT_SYSTEM,
                    [&] { return CEventLoggerImpl::OpenEventSource(server, source, options, handle); });
}

ORVNOTIFY_API int OpenEventSourceWithin(const char* server, const char* source, const ORVEventLogOptions* options,
                                        int timeoutMs, void** handle) {
  return ExportEdge(ORV_EVENT_NO_MEMORY, ORV_EVENT_SYSTEM,
                    [&] { return CEventLoggerImpl::OpenEventSource(server, source, options, handle, timeoutMs); });
}

ORVNOTIFY_API int CloseEventSource(void* handle) {
  return ExportEdge(ORV_EVENT_NO_MEMORY, ORV_EVENT_SYSTEM,
                    [&] { return CEventLoggerImpl::CloseEventSource(handle); });
}

// The closing null must be passed as a pointer, for instance (const char*)nullptr: va_arg reads a
// pointer each time, and a plain 0 is an int.
ORVNOTIFY_API int ReportEventLogEx(void* handle, int eventType, unsigned short category,
                                   unsigned long eventId, ...) {
  // The strings end with a null pointer; one argument past the limit is read to tell a
  // list of exactly ORV_EVENT_MAX_STRINGS from a longer one, which is refused.
  const char* strings[eventlog::kMaxInsertionStrings];
  size_t count = 0;
  bool tooMany = false;
  va_list args;
  va_start(args, eventId);
  for (;;) {
    const char* s = va_arg(args, const char*);
    if (s == nullptr) break;
    // Tested before the store, so the last slot written is strings[99]. With 100 strings and then
    // the null, the loop ends at the null and tooMany stays false.
    if (count == eventlog::kMaxInsertionStrings) {
      tooMany = true;
      break;
    }
    // Only the pointer is kept; the caller's text has to stay valid until the call returns.
    strings[count++] = s;
  }
  va_end(args);
  if (tooMany) return ORV_EVENT_BAD_SOURCE;
  return ExportEdge(ORV_EVENT_NO_MEMORY, ORV_EVENT_SYSTEM, [&] {
    return CEventLoggerImpl::ReportEvent(handle, eventType, category, eventId, count, strings);
  });
}

}  // extern "C"

// CEventLoggerImpl: the work behind CEventLogger and the event-log exports: source
// registration in the registry, opening a registered source, and reports with
// insertion strings under the process user. One object is used by one thread; the
// static members may run on any thread.
#pragma once

#include <cstddef>

#include "orvnotify/orvnotify_event.h"
#include "source/notify/eventlog/EventSource.hpp"

class CEventLoggerImpl {
 public:
  CEventLoggerImpl(const char* source = nullptr, const char* server = nullptr);
  virtual ~CEventLoggerImpl();
  CEventLoggerImpl(const CEventLoggerImpl&) = delete;
  CEventLoggerImpl& operator=(const CEventLoggerImpl&) = delete;

  // Null empties a name; longer names are cut to 127 characters.
  void SetSource(const char* source, const char* server);
  // Null: the defaults. Takes effect at the next OpenSource; ORV_EVENT_BAD_OPTION for a
  // value out of range.
  int SetOptions(const ORVEventLogOptions* options);
  // The time-out of the next OpenSource and of each report as a whole (0 or less: none);
  // an open source takes it at once.
  void SetTimeout(int ms);
  int OpenSource();
  int CloseSource();
  bool IsOpen() const { return m_handle != nullptr; }
  int ReportEvent(int type, unsigned short category, unsigned long eventId, size_t count,
                  const char* const* strings);

  static int CreateSource(const char* source, const char* messageFile, unsigned short categoryCount);
  static int RemoveSource(const char* source);
  // The source's key is in the registry.
  static bool IsRegistered(const char* source);
  // Checks and opens source on server (null or empty: this machine); *handle is null
  // after a failure. A source without a registration opens too. timeoutMs bounds the open
  // and each report through the handle as a whole (0 or less: no limit).
  static int OpenEventSource(const char* server, const char* source, const ORVEventLogOptions* options,
                             void** handle, int timeoutMs = 0);
  static int OpenEventSource(const char* server, const char* source, const eventlog::SourceOptions& options,
                             void** handle);
  static int CloseEventSource(void* handle);
  static int ReportEvent(void* handle, int type, unsigned short category, unsigned long eventId,
                         size_t count, const char* const* strings);

 private:
  char m_source[128];
  char m_server[128];
  eventlog::SourceOptions m_options;
  int m_timeoutMs = 0;
  void* m_handle = nullptr;
};

// CEventLogger: the exported face of CEventLoggerImpl. Nothing throws out of here.
#include "orvnotify/CEventLogger.hpp"

#include <new>

#include "source/notify/eventlog/EventLoggerImpl.hpp"

CEventLogger::CEventLogger(const char* source, const char* server)
    : m_impl(new (std::nothrow) CEventLoggerImpl(source, server)) {}

CEventLogger::~CEventLogger() { delete m_impl; }

void CEventLogger::SetSource(const char* source, const char* server) {
  if (m_impl) m_impl->SetSource(source, server);
}

int CEventLogger::OpenSource(int, int) {
  if (!m_impl) return ORV_EVENT_NO_MEMORY;
  return EventLogNoThrow([&] { return m_impl->OpenSource(); });
}

int CEventLogger::CloseSource() { return m_impl ? m_impl->CloseSource() : ORV_OK; }

int CEventLogger::ReportEventA(int type, int category, unsigned long eventId, const char* text) {
  const char* strings[1] = {text};
  return ReportEventA(type, category, eventId, 1, strings);
}

int CEventLogger::ReportEventA(int type, int category, unsigned long eventId, unsigned short count,
                               const char** strings) {
  if (!m_impl) return ORV_EVENT_NO_MEMORY;
  return EventLogNoThrow([&] {
    return m_impl->ReportEvent(type, static_cast<unsigned short>(category), eventId, count, strings);
  });
}

int CEventLogger::CreateSource(const char* source, const char* messageFile, unsigned short categoryCount) {
  return EventLogNoThrow([&] { return CEventLoggerImpl::CreateSource(source, messageFile, categoryCount); });
}

int CEventLogger::RemoveSource(const char* source) {
  return EventLogNoThrow([&] { return CEventLoggerImpl::RemoveSource(source); });
}

// CEventLogger: the exported face of CEventLoggerImpl. Without an implementation (out of
// memory) opening and reporting answer ORV_EVENT_NO_MEMORY.
#include "orvnotify/CEventLogger.hpp"

#include "frame/ExportEdge.hpp"
#include "frame/SharedImpl.hpp"
#include "source/notify/eventlog/EventLoggerImpl.hpp"

// Each call is passed to the implementation that the constructor makes, and copies of a logger
// share it, so the names, options and open handle set through one copy are seen by the others. The
// constructor only stores the names; OpenSource has to succeed before a report is accepted.
// CreateSource and RemoveSource work on the registry and need no implementation, so they run even
// when m_impl is null.
CEventLogger::CEventLogger(const char* source, const char* server)
    : m_impl(ExportEdge(nullptr, [&] { return NewShared<CEventLoggerImpl>(source, server); })) {}

// Copies share one implementation (frame/SharedImpl.hpp); the last one deletes it.
CEventLogger::CEventLogger(const CEventLogger& other) : m_impl(ShareImpl(other.m_impl)) {}

CEventLogger& CEventLogger::operator=(const CEventLogger& other) {
  // Assigning a logger to itself, or through a reference to itself, leaves the shared
  // implementation alone.
  if (this != &other) AssignShared(m_impl, other.m_impl);
  return *this;
}

CEventLogger::~CEventLogger() { DropImpl(m_impl); }

// There is no result to return, so without an implementation the names are dropped; the next
// OpenSource reports the lack of memory.
void CEventLogger::SetSource(const char* source, const char* server) {
  if (m_impl) ExportEdge([&] { m_impl->SetSource(source, server); });
}

int CEventLogger::SetOptions(const ORVEventLogOptions* options) {
  if (!m_impl) return ORV_EVENT_NO_MEMORY;
  return ExportEdge(ORV_EVENT_NO_MEMORY, ORV_EVENT_SYSTEM, [&] { return m_impl->SetOptions(options); });
}

void CEventLogger::SetTimeout(int ms) {
  if (m_impl) m_impl->SetTimeout(ms);
}

// Both numbers are ignored; what gets opened depends on the names, options and time-out set
// before.
int CEventLogger::OpenSource(int, int) {
  if (!m_impl) return ORV_EVENT_NO_MEMORY;
  return ExportEdge(ORV_EVENT_NO_MEMORY, ORV_EVENT_SYSTEM, [&] { return m_impl->OpenSource(); });
}

int CEventLogger::CloseSource() {
  // Without an implementation nothing can be open, so closing succeeds.
  if (!m_impl) return ORV_OK;
  return ExportEdge(ORV_EVENT_NO_MEMORY, ORV_EVENT_SYSTEM, [&] { return m_impl->CloseSource(); });
}

int CEventLogger::ReportEventA(int type, int category, unsigned long eventId, const char* text) {
  // The array lives on the stack for the length of the call, which is enough because the report is
  // made before the call returns.
  const char* strings[1] = {text};
  return ReportEventA(type, category, eventId, 1, strings);
}

int CEventLogger::ReportEventA(int type, int category, unsigned long eventId, unsigned short count,
                               const char** strings) {
  if (!m_impl) return ORV_EVENT_NO_MEMORY;
  return ExportEdge(ORV_EVENT_NO_MEMORY, ORV_EVENT_SYSTEM, [&] {
    // The category is cut to 16 bits: 65537 is reported as 1.
    return m_impl->ReportEvent(type, static_cast<unsigned short>(category), eventId, count, strings);
  });
}

int CEventLogger::CreateSource(const char* source, const char* messageFile, unsigned short categoryCount) {
  return ExportEdge(ORV_EVENT_NO_MEMORY, ORV_EVENT_SYSTEM,
                    [&] { return CEventLoggerImpl::CreateSource(source, messageFile, categoryCount); });
}

int CEventLogger::RemoveSource(const char* source) {
  return ExportEdge(ORV_EVENT_NO_MEMORY, ORV_EVENT_SYSTEM,
                    [&] { return CEventLoggerImpl::RemoveSource(source); });
}

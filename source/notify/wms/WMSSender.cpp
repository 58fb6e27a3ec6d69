// The exported messenger-service class: CWMSSender over its CWMSSenderImpl; copies share
// one implementation.
#include "frame/ExportEdge.hpp"
#include "frame/SharedImpl.hpp"
#include "orvnotify/CWMSSender.hpp"
#include "orvnotify/orvnotify_wms.h"
#include "source/notify/wms/WMSLimits.hpp"
#include "source/notify/wms/WMSSenderImpl.hpp"

CWMSSender::CWMSSender() : m_impl(ExportEdge(nullptr, [] { return NewShared<CWMSSenderImpl>(); })) {}

// Copies share one implementation (frame/SharedImpl.hpp); the last one deletes it.
CWMSSender::CWMSSender(const CWMSSender& other) : m_impl(ShareImpl(other.m_impl)) {}

CWMSSender& CWMSSender::operator=(const CWMSSender& other) {
  if (this != &other) AssignShared(m_impl, other.m_impl);
  return *this;
}

CWMSSender::~CWMSSender() { DropImpl(m_impl); }

// A missing implementation or anything thrown (memory) reads as an object that could
// not be made.
int CWMSSender::SetReceiver(const char* receiver) {
  if (m_impl == nullptr) return ORV_WMS_SOCKET_FAILED;
  return ExportEdge(ORV_WMS_SOCKET_FAILED, [&] { return m_impl->SetReceiver(receiver); });
}

int CWMSSender::SetSender(const char* sender) {
  if (m_impl == nullptr) return ORV_WMS_SOCKET_FAILED;
  return ExportEdge(ORV_WMS_SOCKET_FAILED, [&] { return m_impl->SetSender(sender); });
}

void CWMSSender::SetTimeout(int ms) {
  if (m_impl != nullptr) m_impl->SetTimeout(ms);
}

int CWMSSender::SendMessageA(const char* text, unsigned int length) {
  if (m_impl == nullptr) return ORV_WMS_SOCKET_FAILED;
  return ExportEdge(ORV_WMS_SOCKET_FAILED,
                    [&] { return m_impl->SendMessage(text, length, wms::kDefaultAttempts); });
}

int CWMSSender::SendMessageA(const char* receiver, const char* sender, const char* text, unsigned int length) {
  if (m_impl == nullptr) return ORV_WMS_SOCKET_FAILED;
  return ExportEdge(ORV_WMS_SOCKET_FAILED, [&] {
    int rc = m_impl->SetReceiver(receiver);
    if (rc == 0) rc = m_impl->SetSender(sender);
    if (rc == 0) rc = m_impl->SendMessage(text, length, wms::kDefaultAttempts);
    return rc;
  });
}

// The exported messenger-service class: CWMSSender over its CWMSSenderImpl; copies share
// one implementation.
#include <atomic>

#include "frame/ExportEdge.hpp"
#include "orvnotify/CWMSSender.hpp"
#include "orvnotify/orvnotify_wms.h"
#include "source/notify/wms/WMSLimits.hpp"
#include "source/notify/wms/WMSSenderImpl.hpp"

namespace {

// Copies of a CWMSSender share one implementation; this count tells the last one.
struct CSharedImpl : CWMSSenderImpl {
  std::atomic<int> handles{1};
};

CSharedImpl* Shared(CWMSSenderImpl* impl) { return static_cast<CSharedImpl*>(impl); }

void Drop(CWMSSenderImpl* impl) {
  if (impl != nullptr && Shared(impl)->handles.fetch_sub(1, std::memory_order_acq_rel) == 1) delete Shared(impl);
}

CWMSSenderImpl* Share(CWMSSenderImpl* impl) {
  if (impl != nullptr) Shared(impl)->handles.fetch_add(1, std::memory_order_relaxed);
  return impl;
}

}  // namespace

CWMSSender::CWMSSender() : m_impl(ExportEdge(nullptr, [] { return new CSharedImpl; })) {}

CWMSSender::CWMSSender(const CWMSSender& other) : m_impl(Share(other.m_impl)) {}

CWMSSender& CWMSSender::operator=(const CWMSSender& other) {
  if (this != &other) {
    CWMSSenderImpl* kept = Share(other.m_impl);
    Drop(m_impl);
    m_impl = kept;
  }
  return *this;
}

CWMSSender::~CWMSSender() { Drop(m_impl); }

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

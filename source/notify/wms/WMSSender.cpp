// The exported messenger-service interface: CWMSSender over its CWMSSenderImpl, and the
// C export SendWMSMessage. Nothing thrown inside crosses these functions.
#include <atomic>
#include <new>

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

// Runs one member call; a missing implementation or anything thrown (memory) reads as
// an object that could not be made.
template <typename Call>
int Guarded(CWMSSenderImpl* impl, Call call) {
  if (impl == nullptr) return ORV_WMS_SOCKET_FAILED;
  try {
    return call(*impl);
  } catch (...) {
    return ORV_WMS_SOCKET_FAILED;
  }
}

}  // namespace

CWMSSender::CWMSSender() : m_impl(new (std::nothrow) CSharedImpl) {}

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

int CWMSSender::SetReceiver(const char* receiver) {
  return Guarded(m_impl, [&](CWMSSenderImpl& impl) { return impl.SetReceiver(receiver); });
}

int CWMSSender::SetSender(const char* sender) {
  return Guarded(m_impl, [&](CWMSSenderImpl& impl) { return impl.SetSender(sender); });
}

int CWMSSender::SendMessageA(const char* text, unsigned int length) {
  return Guarded(m_impl, [&](CWMSSenderImpl& impl) { return impl.SendMessage(text, length, wms::kDefaultAttempts); });
}

int CWMSSender::SendMessageA(const char* receiver, const char* sender, const char* text, unsigned int length) {
  return Guarded(m_impl, [&](CWMSSenderImpl& impl) {
    int rc = impl.SetReceiver(receiver);
    if (rc == 0) rc = impl.SetSender(sender);
    if (rc == 0) rc = impl.SendMessage(text, length, wms::kDefaultAttempts);
    return rc;
  });
}

extern "C" ORVNOTIFY_API int SendWMSMessage(const char* receiver, const char* sender, const char* text,
                                            unsigned int length) {
  CWMSSender messenger;
  return messenger.SendMessageA(receiver, sender, text, length);
}

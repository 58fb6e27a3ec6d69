// The web channel's exported pieces: the CWebChannel handle, forwarding to its
// implementation, and its factory CORVNotify::EstabChannelWeb.
#include <cstring>
#include <new>

#include "frame/ExportEdge.hpp"
#include "frame/SharedImpl.hpp"
#include "frame/FactoryError.hpp"
#include "frame/SenderPool.hpp"
#include "orvnotify/CORVNotify.hpp"
#include "orvnotify/CWebChannel.hpp"
#include "source/notify/web/WebChannelImpl.hpp"
#include "source/notify/web/WebFactory.hpp"
#include "source/notify/web/WebSender.hpp"

// Takes over the caller's reference without adding one, unlike the copy constructor below.
CWebChannel::CWebChannel(CWebChannelImpl* impl) : m_impl(impl) {}
// Copies share one implementation (frame/SharedImpl.hpp); the last one deletes it.
CWebChannel::CWebChannel(const CWebChannel& other) : m_impl(ShareImpl(other.m_impl)) {}
CWebChannel& CWebChannel::operator=(const CWebChannel& other) {
  // Assigning a handle to itself is skipped. Afterwards both handles work on one implementation,
  // so a time-out or proxy set through either applies to both.
  if (this != &other) AssignShared(m_impl, other.m_impl);
  return *this;
}
CWebChannel::~CWebChannel() { DropImpl(m_impl); }

// A handle without an implementation ignores the setters, while the calls that return a value
// report failure.
void CWebChannel::SetTimeout(int seconds) {
  if (m_impl) ExportEdge([&] { m_impl->SetTimeout(seconds); });
}

void CWebChannel::SetTLS(bool tls) {
  if (m_impl) m_impl->SetTLS(tls);
}

int CWebChannel::SetProxy(PROXY_TYPE type, const char* host, unsigned short port, const char* user,
                          const char* password) {
  if (!m_impl) return 0;
  return ExportEdge(0, [&] { return m_impl->SetProxy(type, host, port, user, password); });
}

// Gives 1 or 0. A zero bufferLength or null buffer is allowed, and the response body is then not
// copied.
int CWebChannel::SendWebNotify(WEB_METHOD method, const char* path, const char* headers, const char* data,
                               unsigned int length, char* buffer, int* bufferLength) {
  if (!m_impl) return 0;
  return ExportEdge(0, [&] {
    return m_impl->SendWebNotify(method, path, headers, data, length, buffer, bufferLength);
  });
}

int CWebChannel::SendMessageA(const char* path) {
  return SendWebNotify(WEB_METHOD_GET, path, nullptr, nullptr, 0, nullptr, nullptr);
}

int CWebChannel::RecvResponse() { return m_impl ? m_impl->RecvResponse() : ORV_WEB_NO_SENDER; }

int CWebChannel::GetHttpStatus() { return m_impl ? m_impl->HttpStatus() : 0; }

// Requires a handle made with new, as EstabChannelWeb does; neither it nor a second Release may be
// used afterwards. Copies keep working, since they hold their own share.
void CWebChannel::Release() { delete this; }

std::unique_ptr<CWebChannelImpl> MakeWebChannelImpl(const char* host, unsigned short port, const char* user,
                                                    const char* password) {
  size_t n = host ? strlen(host) : 0;
  // The host is checked here so that a bad one fails at creation. Overlong credentials do not: the
  // channel is still made, and its sends then report ORV_WEB_BAD_HOST.
  if (n == 0 || n > CWebChannelImpl::kMaxHost) {
    SetFactoryError(ORV_WEB_BAD_HOST);
    return nullptr;
  }
  // Checked before PoolGet so that no channel is built when there is no sender.
  if (!CreateWebSender()) {
    SetFactoryError(ORV_WEB_NO_SENDER);
    return nullptr;
  }
  CWebChannelImpl* impl = NewSharedNoThrow<CWebChannelImpl>(PoolGet(kSlotWeb), host, port, user, password);
  return std::unique_ptr<CWebChannelImpl>(impl);
}

// The trailing int is accepted but not used.
CWebChannel* CORVNotify::EstabChannelWeb(const char* host, unsigned short port, const char* user,
                                         const char* password, int) {
  return ExportEdge(nullptr, [&]() -> CWebChannel* {
    std::unique_ptr<CWebChannelImpl> impl = MakeWebChannelImpl(host, port, user, password);
    if (impl == nullptr) return nullptr;
    // The handle is built from get(), with ownership still in impl. If this allocation fails, impl
    // deletes the implementation on return; releasing first would leak it.
    CWebChannel* handle = new (std::nothrow) CWebChannel(impl.get());
    if (handle != nullptr) static_cast<void>(impl.release());  // the handle owns it now
    return handle;
  });
}

// The web channel's exported pieces: the CWebChannel handle, the factory
// CORVNotify::EstabChannelWeb and the C export WebNotify. No exception leaves them.
#include <cstring>
#include <new>

#include "frame/ChannelFactory.hpp"
#include "frame/SenderPool.hpp"
#include "orvnotify/CORVNotify.hpp"
#include "orvnotify/CWebChannel.hpp"
#include "source/notify/web/WebChannelImpl.hpp"
#include "source/notify/web/WebSender.hpp"

CWebChannel::CWebChannel(CWebChannelImpl* impl) : m_impl(impl) {}
CWebChannel::CWebChannel(const CWebChannel& other) : m_impl(other.m_impl) {}
CWebChannel& CWebChannel::operator=(const CWebChannel& other) {
  m_impl = other.m_impl;
  return *this;
}
CWebChannel::~CWebChannel() { delete m_impl; }

void CWebChannel::SetTimeout(int seconds) {
  if (m_impl) NoThrowVoid([&] { m_impl->SetTimeout(seconds); });
}

int CWebChannel::SetProxy(PROXY_TYPE type, const char* host, unsigned short port, const char* user,
                          const char* password) {
  const int typeCode = type;  // any int from WebNotify, judged as a number
  return m_impl ? NoThrow(0, [&] { return m_impl->SetProxy(typeCode, host, port, user, password); }) : 0;
}

int CWebChannel::SendWebNotify(WEB_METHOD method, const char* path, const char* headers, const char* data,
                               unsigned int length, char* buffer, int* bufferLength) {
  if (!m_impl) return 0;
  // WebNotify hands over any int as the method: it is judged as a number, never loaded as the enum.
  const int methodCode = method;
  return NoThrow(0, [&] { return m_impl->SendWebNotify(methodCode, path, headers, data, length, buffer, bufferLength); });
}

int CWebChannel::SendMessageA(const char* path) {
  return SendWebNotify(WEB_METHOD_GET, path, nullptr, nullptr, 0, nullptr, nullptr);
}

int CWebChannel::RecvResponse() { return m_impl ? m_impl->RecvResponse() : ORV_WEB_NO_SENDER; }

void CWebChannel::Release() { delete this; }

CWebChannel* CORVNotify::EstabChannelWeb(const char* host, unsigned short port, const char* user,
                                         const char* password, int) {
  size_t n = host ? strlen(host) : 0;
  if (n == 0 || n > CWebChannelImpl::kMaxHost) {
    SetFactoryError(ORV_WEB_BAD_HOST);
    return nullptr;
  }
  if (!CreateWebSender()) {
    SetFactoryError(ORV_WEB_NO_SENDER);
    return nullptr;
  }
  return NoThrow(nullptr, [&]() -> CWebChannel* {
    CWebChannelImpl* impl = new (std::nothrow) CWebChannelImpl(PoolGet(kSlotWeb), host, port, user, password);
    if (impl == nullptr) return nullptr;
    CWebChannel* handle = new (std::nothrow) CWebChannel(impl);
    if (handle == nullptr) delete impl;
    return handle;
  });
}

extern "C" ORVNOTIFY_API int WebNotify(const char* host, unsigned short port, int, int method, const char* path,
                                       int proxyType, const char* proxyHost, unsigned short proxyPort,
                                       const char* proxyUser, const char* proxyPassword, const char* user,
                                       const char* password, char* response, int* responseLength,
                                       const char* extraHeaders, const char* postData, unsigned int postLength,
                                       int timeout) {
  try {
    CWebChannel* channel = CORVNotify::EstabChannelWeb(host, port, user, password, 0);
    if (channel == nullptr) return CORVNotify::GetError();
    if (channel->SetProxy(static_cast<PROXY_TYPE>(proxyType), proxyHost, proxyPort, proxyUser, proxyPassword) == 1)
      channel->SetTimeout(timeout);
    channel->SendWebNotify(static_cast<WEB_METHOD>(method), path, extraHeaders, postData, postLength, response,
                           responseLength);
    int result = channel->RecvResponse();
    channel->Release();
    return result;
  } catch (...) {
    return ORV_WEB_NO_SENDER;
  }
}

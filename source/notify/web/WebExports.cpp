// The web C exports: one channel implementation per call, set up, used once and dropped.
// The proxy kind and the method arrive as plain ints and stay ints: any value is judged
// as a number, never loaded as PROXY_TYPE or WEB_METHOD.
#include <cstring>
#include <memory>

#include "frame/ExportEdge.hpp"
#include "orvnotify/CORVNotify.hpp"
#include "orvnotify/orvnotify_web.h"
#include "source/notify/web/WebChannelImpl.hpp"
#include "source/notify/web/WebFactory.hpp"
#include "source/util/http/HttpURL.hpp"

int NotifyWebOnce(const char* host, unsigned short port, bool tls, int method, const char* path, int proxyType,
                  const char* proxyHost, unsigned short proxyPort, const char* proxyUser, const char* proxyPassword,
                  const char* user, const char* password, char* response, int* responseLength,
                  const char* extraHeaders, const char* postData, unsigned int postLength, int timeout,
                  long long* retryAfterMs, CHttpConn* connection) {
  if (retryAfterMs != nullptr) *retryAfterMs = 0;
  std::unique_ptr<CWebChannelImpl> channel = MakeWebChannelImpl(host, port, user, password);
  if (channel == nullptr) return CORVNotify::GetError();
  channel->SetTLS(tls);
  channel->UseConnection(connection);
  if (channel->SetProxy(proxyType, proxyHost, proxyPort, proxyUser, proxyPassword) == 1) channel->SetTimeout(timeout);
  channel->SendWebNotify(method, path, extraHeaders, postData, postLength, response, responseLength);
  if (retryAfterMs != nullptr) *retryAfterMs = channel->RetryAfterMs();
  return channel->RecvResponse();
}

extern "C" ORVNOTIFY_API int WebNotify(const char* host, unsigned short port, int flags, int method,
                                       const char* path, int proxyType, const char* proxyHost,
                                       unsigned short proxyPort, const char* proxyUser,
                                       const char* proxyPassword, const char* user, const char* password,
                                       char* response, int* responseLength, const char* extraHeaders,
                                       const char* postData, unsigned int postLength, int timeout) {
  if ((flags & ~ORV_WEB_TLS) != 0) return ORV_WEB_BAD_REQUEST;
  return ExportEdge(ORV_WEB_NO_SENDER, [&] {
    return NotifyWebOnce(host, port, (flags & ORV_WEB_TLS) != 0, method, path, proxyType, proxyHost, proxyPort,
                      proxyUser, proxyPassword, user, password, response, responseLength, extraHeaders, postData,
                      postLength, timeout, nullptr);
  });
}

extern "C" ORVNOTIFY_API int WebNotifyURL(const char* url, int method, int proxyType, const char* proxyHost,
                                          unsigned short proxyPort, const char* proxyUser,
                                          const char* proxyPassword, const char* user, const char* password,
                                          char* response, int* responseLength, const char* extraHeaders,
                                          const char* postData, unsigned int postLength, int timeout) {
  return ExportEdge(ORV_WEB_NO_SENDER, [&] {
    CURL target;
    if (url == nullptr || !target.parse(url, true)) return static_cast<int>(ORV_WEB_BAD_REQUEST);
    // Only a URL that names its scheme: "srv/x" is not taken for http by guesswork.
    const bool named = std::strstr(url, "://") != nullptr;
    const CByteString& scheme = target.getScheme();
    if (!named || (scheme != "http" && scheme != "https")) return static_cast<int>(ORV_WEB_BAD_REQUEST);
    if (target.getHost().IsEmpty()) return static_cast<int>(ORV_WEB_BAD_HOST);
    return NotifyWebOnce(target.getHost(), static_cast<unsigned short>(target.getPort()), target.isSecure(), method,
                      target.getRequestURI(), proxyType, proxyHost, proxyPort, proxyUser, proxyPassword, user,
                      password, response, responseLength, extraHeaders, postData, postLength, timeout, nullptr);
  });
}

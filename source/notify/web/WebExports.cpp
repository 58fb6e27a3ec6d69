// The web C export: one channel implementation per call, set up, used once and dropped.
// The proxy kind and the method arrive as plain ints and stay ints: any value is judged
// as a number, never loaded as PROXY_TYPE or WEB_METHOD.
#include <memory>

#include "frame/ExportEdge.hpp"
#include "orvnotify/CORVNotify.hpp"
#include "orvnotify/orvnotify_web.h"
#include "source/notify/web/WebChannelImpl.hpp"
#include "source/notify/web/WebFactory.hpp"

extern "C" ORVNOTIFY_API int WebNotify(const char* host, unsigned short port, int, int method,
                                       const char* path, int proxyType, const char* proxyHost,
                                       unsigned short proxyPort, const char* proxyUser,
                                       const char* proxyPassword, const char* user, const char* password,
                                       char* response, int* responseLength, const char* extraHeaders,
                                       const char* postData, unsigned int postLength, int timeout) {
  return ExportEdge(ORV_WEB_NO_SENDER, [&] {
    std::unique_ptr<CWebChannelImpl> channel = MakeWebChannelImpl(host, port, user, password);
    if (channel == nullptr) return CORVNotify::GetError();
    if (channel->SetProxy(proxyType, proxyHost, proxyPort, proxyUser, proxyPassword) == 1)
      channel->SetTimeout(timeout);
    channel->SendWebNotify(method, path, extraHeaders, postData, postLength, response, responseLength);
    return channel->RecvResponse();
  });
}

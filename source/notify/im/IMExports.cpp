// The IM C exports: one channel per call, set up, used once and let go, so every call
// logs in and out once. The network, proxy kind and charset arrive as plain ints and
// are judged as numbers.
#include <memory>

#include "frame/ExportEdge.hpp"
#include "orvnotify/CORVNotify.hpp"
#include "orvnotify/orvnotify_im.h"
#include "source/notify/im/IMChannelImpl.hpp"
#include "source/notify/im/IMFactory.hpp"

namespace {

// 0 only when every destination received the text; otherwise the failure's code, even
// when an earlier destination was reached.
int SendOnce(int type, const char* account, const char* password, const char* destinations, const char* text,
             int proxyType, const char* proxyHost, unsigned short proxyPort, const char* proxyUser,
             const char* proxyPassword, int charset, int timeout, const char* server, unsigned short port) {
  std::unique_ptr<CIMChannelImpl> channel =
      MakeIMChannelImpl(type, account, password, destinations, server, port);
  if (channel == nullptr) return CORVNotify::GetError();
  channel->SetProxy(proxyType, proxyHost, proxyPort, proxyUser, proxyPassword);
  channel->SetTimeout(timeout);
  channel->SendIM(text, 0, charset);
  int response = channel->RecvResponse();
  channel.reset();  // lets go of the sender (and its pool slot): it logs out
  ResetIMChannel(type);
  return response;
}

}  // namespace

extern "C" ORVNOTIFY_API int SendInstantMessageEx(int type, const char* account, const char* password,
                                                  const char* destinations, const char* text, int proxyType,
                                                  const char* proxyHost, unsigned short proxyPort,
                                                  const char* proxyUser, const char* proxyPassword, int charset,
                                                  int, int timeout, const char* server, unsigned short port) {
  return ExportEdge(ORV_IM_NO_SENDER, [&] {
    return SendOnce(type, account, password, destinations, text, proxyType, proxyHost, proxyPort, proxyUser,
                    proxyPassword, charset, timeout, server, port);
  });
}

extern "C" ORVNOTIFY_API int SendInstantMessage(int type, const char* account, const char* password,
                                                const char* destinations, const char* text, int proxyType,
                                                const char* proxyHost, unsigned short proxyPort,
                                                const char* proxyUser, const char* proxyPassword, int charset,
                                                int, int timeout) {
  return ExportEdge(ORV_IM_NO_SENDER, [&] {
    return SendOnce(type, account, password, destinations, text, proxyType, proxyHost, proxyPort, proxyUser,
                    proxyPassword, charset, timeout, nullptr, 0);
  });
}

extern "C" ORVNOTIFY_API int SendMSNInstantMessage(const char* account, const char* password,
                                                   const char* destinations, const char* text, int,
                                                   int useProxy, int proxyType, const char* proxyHost,
                                                   unsigned short proxyPort, const char* proxyUser,
                                                   const char* proxyPassword, int, int, int timeout) {
  return SendInstantMessage(IM_MSN, account, password, destinations, text, useProxy != 0 ? proxyType : PROXY_NONE,
                            proxyHost, proxyPort, proxyUser, proxyPassword, MUL_US_ASCII, 0, timeout);
}

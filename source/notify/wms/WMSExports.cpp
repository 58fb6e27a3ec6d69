// The messenger-service C export: one CWMSSender per message.
#include "frame/ExportEdge.hpp"
#include "orvnotify/CWMSSender.hpp"
#include "orvnotify/orvnotify_wms.h"

// Sends one message through a CWMSSender that lives only for this call, so no sender object is
// shared between two calls.
extern "C" ORVNOTIFY_API int SendWMSMessage(const char* receiver, const char* sender, const char* text,
                                            unsigned int length) {
  return ExportEdge(ORV_WMS_SOCKET_FAILED, [&] {
    CWMSSender messenger;
    return messenger.SendMessageA(receiver, sender, text, length);
  });
}

extern "C" ORVNOTIFY_API int SendWMSMessageWithin(const char* receiver, const char* sender, const char* text,
                                                  unsigned int length, int timeoutMs) {
  return ExportEdge(ORV_WMS_SOCKET_FAILED, [&] {
    CWMSSender messenger;
    messenger.SetTimeout(timeoutMs);
    return messenger.SendMessageA(receiver, sender, text, length);
  });
}

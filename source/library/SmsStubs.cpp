// The SMS exports: kept for hosts that link them, none is supported.
#include "orvnotify/orvnotify.h"

#define ORV_UNUSED(...) (void)sizeof(__VA_ARGS__)

extern "C" {
ORVNOTIFY_API int SMSGetServerCount(const void*, const void*, const void*) { return ORV_SMS_NOT_SUPPORTED; }
ORVNOTIFY_API int SMSGetServerInfo(const void*, const void*, const void*, const void*) {
  return ORV_SMS_NOT_SUPPORTED;
}
ORVNOTIFY_API int SMSGetServerInfoByID(const void*, const void*, const void*) { return ORV_SMS_NOT_SUPPORTED; }
ORVNOTIFY_API int SMSOpenServer(const void*, const void*, const void*, const void*, const void*, const void*,
                                const void*) {
  return ORV_SMS_NOT_SUPPORTED;
}
ORVNOTIFY_API int SMSCloseServer(const void*) { return ORV_SMS_NOT_SUPPORTED; }
ORVNOTIFY_API int SMSNotify(const void*, const void*, const void*, const void*, const void*, const void*,
                            const void*) {
  return ORV_SMS_NOT_SUPPORTED;
}
ORVNOTIFY_API int SMSDownLoadINIFile(const void*, const void*, const void*, const void*, const void*,
                                     const void*, const void*, const void*, const void*) {
  return ORV_SMS_NOT_SUPPORTED;
}
ORVNOTIFY_API int SMSCompareINIFile(const void*, const void*) { return ORV_SMS_NOT_SUPPORTED; }
ORVNOTIFY_API int SMSUpdateINIFile(const void*, const void*) { return ORV_SMS_NOT_SUPPORTED; }
}

/* ORVNotify C interface: SMS (not supported: every export answers -8009999). Includable from C. */
#ifndef ORVNOTIFY_SMS_H
#define ORVNOTIFY_SMS_H

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_codes.h>

/* X(name, value, meaning): see orvnotify_codes.h. */
#define ORVNOTIFY_SMS_CODES(X) X(ORV_SMS_NOT_SUPPORTED, -8009999, "SMS is not supported")

/* The macro puts a comma after each entry, so the closing enumerator keeps the list from ending in
   one. Its explicit 0 stops it from counting on to -8009998. The SMS code is the web family base
   less 9999: -8000000 - 9999 = -8009999. */
enum { ORVNOTIFY_SMS_CODES(ORVNOTIFY_ENUM_CODE) ORV_SMS_CODES_END_ = 0 };

/* C linkage rules out overloading, so each export keeps one parameter list. Object pointers
   convert to const void* without a cast. */
ORVNOTIFY_EXTERN_C_BEGIN

/* The arguments are accepted and ignored; each export returns ORV_SMS_NOT_SUPPORTED. */
ORVNOTIFY_API int SMSGetServerCount(const void* a1, const void* a2, const void* a3);
ORVNOTIFY_API int SMSGetServerInfo(const void* a1, const void* a2, const void* a3, const void* a4);
ORVNOTIFY_API int SMSGetServerInfoByID(const void* a1, const void* a2, const void* a3);
ORVNOTIFY_API int SMSOpenServer(const void* a1, const void* a2, const void* a3, const void* a4,
                                const void* a5, const void* a6, const void* a7);
/* SMSOpenServer ignores its arguments and so hands out no handle, which leaves nothing to release
   here. */
ORVNOTIFY_API int SMSCloseServer(const void* a1);
ORVNOTIFY_API int SMSNotify(const void* a1, const void* a2, const void* a3, const void* a4,
                            const void* a5, const void* a6, const void* a7);
ORVNOTIFY_API int SMSDownLoadINIFile(const void* a1, const void* a2, const void* a3, const void* a4,
                                     const void* a5, const void* a6, const void* a7, const void* a8,
                                     const void* a9);
ORVNOTIFY_API int SMSCompareINIFile(const void* a1, const void* a2);
ORVNOTIFY_API int SMSUpdateINIFile(const void* a1, const void* a2);

/* Closes the extern "C" brace in C++; without it, whatever the includer declares next would fall
   inside the block. */
ORVNOTIFY_EXTERN_C_END

#endif

/* ORVNotify C interface: SMS (not supported: every export answers -8009999). Includable from C. */
#ifndef ORVNOTIFY_SMS_H
#define ORVNOTIFY_SMS_H

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_codes.h>

/* X(name, value, meaning): see orvnotify_codes.h. */
#define ORVNOTIFY_SMS_CODES(X)

enum { ORVNOTIFY_SMS_CODES(ORVNOTIFY_ENUM_CODE) ORV_SMS_CODES_END_ = 0 };

ORVNOTIFY_EXTERN_C_BEGIN

ORVNOTIFY_EXTERN_C_END

#endif

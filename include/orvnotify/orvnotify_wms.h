/* ORVNotify C interface: Messenger-service pop-ups. Includable from C. */
#ifndef ORVNOTIFY_WMS_H
#define ORVNOTIFY_WMS_H

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_codes.h>

/* X(name, value, meaning): see orvnotify_codes.h. */
#define ORVNOTIFY_WMS_CODES(X)

enum { ORVNOTIFY_WMS_CODES(ORVNOTIFY_ENUM_CODE) ORV_WMS_CODES_END_ = 0 };

ORVNOTIFY_EXTERN_C_BEGIN

ORVNOTIFY_EXTERN_C_END

#endif

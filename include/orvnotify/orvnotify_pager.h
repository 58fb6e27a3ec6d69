/* ORVNotify C interface: Numeric pages through a Hayes modem. Includable from C. */
#ifndef ORVNOTIFY_PAGER_H
#define ORVNOTIFY_PAGER_H

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_codes.h>

/* X(name, value, meaning): see orvnotify_codes.h. */
#define ORVNOTIFY_PAGER_CODES(X)

enum { ORVNOTIFY_PAGER_CODES(ORVNOTIFY_ENUM_CODE) ORV_PAGER_CODES_END_ = 0 };

ORVNOTIFY_EXTERN_C_BEGIN

ORVNOTIFY_EXTERN_C_END

#endif

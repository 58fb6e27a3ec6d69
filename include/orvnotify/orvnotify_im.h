/* ORVNotify C interface: Instant messages. Includable from C. */
#ifndef ORVNOTIFY_IM_H
#define ORVNOTIFY_IM_H

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_codes.h>

/* X(name, value, meaning): see orvnotify_codes.h. */
#define ORVNOTIFY_IM_CODES(X)

enum { ORVNOTIFY_IM_CODES(ORVNOTIFY_ENUM_CODE) ORV_IM_CODES_END_ = 0 };

ORVNOTIFY_EXTERN_C_BEGIN

ORVNOTIFY_EXTERN_C_END

#endif

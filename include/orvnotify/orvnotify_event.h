/* ORVNotify C interface: Event-log entries. Includable from C. */
#ifndef ORVNOTIFY_EVENT_H
#define ORVNOTIFY_EVENT_H

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_codes.h>

/* X(name, value, meaning): see orvnotify_codes.h. */
#define ORVNOTIFY_EVENT_CODES(X)

enum { ORVNOTIFY_EVENT_CODES(ORVNOTIFY_ENUM_CODE) ORV_EVENT_CODES_END_ = 0 };

ORVNOTIFY_EXTERN_C_BEGIN

ORVNOTIFY_EXTERN_C_END

#endif

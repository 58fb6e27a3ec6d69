/* ORVNotify C interface: Web notifications over HTTP. Includable from C. */
#ifndef ORVNOTIFY_WEB_H
#define ORVNOTIFY_WEB_H

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_codes.h>

/* X(name, value, meaning): see orvnotify_codes.h. */
#define ORVNOTIFY_WEB_CODES(X)

enum { ORVNOTIFY_WEB_CODES(ORVNOTIFY_ENUM_CODE) ORV_WEB_CODES_END_ = 0 };

ORVNOTIFY_EXTERN_C_BEGIN

ORVNOTIFY_EXTERN_C_END

#endif

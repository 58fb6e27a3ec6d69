/* ORVNotify C interface: Printed notification tables. Includable from C. */
#ifndef ORVNOTIFY_PRINT_H
#define ORVNOTIFY_PRINT_H

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_codes.h>

/* X(name, value, meaning): see orvnotify_codes.h. */
#define ORVNOTIFY_PRINT_CODES(X)

enum { ORVNOTIFY_PRINT_CODES(ORVNOTIFY_ENUM_CODE) ORV_PRINT_CODES_END_ = 0 };

ORVNOTIFY_EXTERN_C_BEGIN

ORVNOTIFY_EXTERN_C_END

#endif

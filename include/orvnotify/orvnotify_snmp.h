/* ORVNotify C interface: SNMP v1 and v2c traps. Includable from C. */
#ifndef ORVNOTIFY_SNMP_H
#define ORVNOTIFY_SNMP_H

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_codes.h>

/* X(name, value, meaning): see orvnotify_codes.h. */
#define ORVNOTIFY_SNMP_CODES(X)

enum { ORVNOTIFY_SNMP_CODES(ORVNOTIFY_ENUM_CODE) ORV_SNMP_CODES_END_ = 0 };

ORVNOTIFY_EXTERN_C_BEGIN

ORVNOTIFY_EXTERN_C_END

#endif

/* ORVNotify C interface: E-mail over SMTP. Includable from C. */
#ifndef ORVNOTIFY_MAIL_H
#define ORVNOTIFY_MAIL_H

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_codes.h>

/* X(name, value, meaning): see orvnotify_codes.h. */
#define ORVNOTIFY_MAIL_CODES(X)

enum { ORVNOTIFY_MAIL_CODES(ORVNOTIFY_ENUM_CODE) ORV_MAIL_CODES_END_ = 0 };

ORVNOTIFY_EXTERN_C_BEGIN

ORVNOTIFY_EXTERN_C_END

#endif

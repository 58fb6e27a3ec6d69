/* ORVNotify C interface: Numeric pages through a Hayes modem. Includable from C. */
#ifndef ORVNOTIFY_PAGER_H
#define ORVNOTIFY_PAGER_H

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_codes.h>

/* X(name, value, meaning): see orvnotify_codes.h. */
#define ORVNOTIFY_PAGER_CODES(X)                                                              \
  X(ORV_PAGER_NO_MEMORY, -3000001, "out of memory")                                            \
  X(ORV_PAGER_MODEM_FAILED, -3000002, "the modem could not be initialised or did not hang up") \
  X(ORV_PAGER_BAD_ARGUMENT, -3000024,                                                          \
    "telephone number or message missing, empty or not made of digits, ',', '#' and '*'; "     \
    "or a wait above 300 seconds")                                                             \
  X(ORV_PAGER_PORT_FAILED, -3000026, "the COM port could not be opened")                       \
  X(ORV_PAGER_DIAL_FAILED, -3000028, "the modem did not confirm the dial with OK")

enum { ORVNOTIFY_PAGER_CODES(ORVNOTIFY_ENUM_CODE) ORV_PAGER_CODES_END_ = 0 };

ORVNOTIFY_EXTERN_C_BEGIN

/* Dials phone through the modem on COM port index port (low 16 bits; 0 is COM1), waits
 * waitSeconds (0 means 2, at most 300), then dials message as touch tones (message may be
 * null: the telephone number alone is dialled) and hangs up. Phone and message hold only
 * digits, ',' (a one-second pause), '#' and '*'. Three attempts; one page at a time per
 * process. Returns 0 or an ORV_PAGER_* code. */
ORVNOTIFY_API int PagerNotify(const char* phone, const char* message, unsigned int waitSeconds, int port);

ORVNOTIFY_EXTERN_C_END

#endif

/* ORVNotify C interface: every export returns an integer result code (0 success,
 * -(F * 1000000 + reason) on failure, F the channel family). Includable from C. */
#ifndef ORVNOTIFY_H
#define ORVNOTIFY_H

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_codes.h>

ORVNOTIFY_EXTERN_C_BEGIN

/* "major.minor.patch.build" */
ORVNOTIFY_API const char* GetORVNotifyFullVersion(void);
/* The libraries found at run time, one line each: "TLS: <OpenSSL's version>" and
 * "ICU: <version> (<file>)" or "ICU: not found (<name>)". Never null. */
ORVNOTIFY_API const char* GetORVNotifyComponentVersions(void);
/* Writes the major and minor version; a null pointer is skipped. */
ORVNOTIFY_API void GetORVNotifyVersion(unsigned short* major, unsigned short* minor);
/* Trace file (null or "" = standard output) and level, clamped to 0..3; returns the old level. */
ORVNOTIFY_API int SetDebugOption(const char* logFile, int level);
/* A short English meaning for any result code the library returns; never null. */
ORVNOTIFY_API const char* ORVNotifyResultText(int code);
/* Why the last TLS handshake of the calling thread failed ("" when it did not): "the TLS
 * handshake timed out", or the refusal with OpenSSL's reason ("the server's certificate
 * was refused: unable to get local issuer certificate"). Never null; valid until the
 * thread's next TLS handshake. */
ORVNOTIFY_API const char* ORVNotifyLastTlsError(void);

ORVNOTIFY_EXTERN_C_END

#include <orvnotify/orvnotify_snmp.h>
#include <orvnotify/orvnotify_mail.h>
#include <orvnotify/orvnotify_web.h>
#include <orvnotify/orvnotify_im.h>
#include <orvnotify/orvnotify_sms.h>
#include <orvnotify/orvnotify_pager.h>
#include <orvnotify/orvnotify_print.h>
#include <orvnotify/orvnotify_event.h>
#include <orvnotify/orvnotify_wms.h>
#include <orvnotify/orvnotify_outbox.h>

#endif

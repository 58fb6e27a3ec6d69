/* ORVNotify C interface: Event-log entries. Includable from C.
 *
 * An event source is registered once (CreateEventSource), opened for reporting
 * (OpenEventSource) and closed again (CloseEventSource). ReportEventLog writes through a
 * process-wide default source, "ORVNotify" unless InitDefaultEventSource named another. */
#ifndef ORVNOTIFY_EVENT_H
#define ORVNOTIFY_EVENT_H

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_codes.h>

/* X(name, value, meaning): see orvnotify_codes.h. A failure of the system itself is
 * ORV_EVENT_SYSTEM minus the system's error number. */
#define ORVNOTIFY_EVENT_CODES(X)                                                         \
  X(ORV_EVENT_NO_MEMORY, -6000001, "out of memory")                                      \
  X(ORV_EVENT_NOT_OPEN, -6000002, "the event logger has no open source")                 \
  X(ORV_EVENT_BAD_SOURCE, -6000021,                                                      \
    "invalid event source name or parameters (missing, empty with a message file, or too long)") \
  X(ORV_EVENT_BAD_STRING, -6000023,                                                      \
    "an insertion string is missing or longer than 32767 characters")                    \
  X(ORV_EVENT_FILE_TOO_LONG, -6000024, "the message file path is longer than 260 characters") \
  X(ORV_EVENT_REGISTRY, -6000045, "the event source's registry key could not be opened, created, read or written") \
  X(ORV_EVENT_MESSAGE_FILE, -6000046, "the message file could not be found or is not readable") \
  X(ORV_EVENT_SYSTEM, -6100000, "the system refused the event-log operation")

enum { ORVNOTIFY_EVENT_CODES(ORVNOTIFY_ENUM_CODE) ORV_EVENT_CODES_END_ = 0 };

/* Event types (the severity of a report). */
enum {
  ORV_EVENTLOG_SUCCESS = 0,
  ORV_EVENTLOG_ERROR = 1,
  ORV_EVENTLOG_WARNING = 2,
  ORV_EVENTLOG_INFORMATION = 4,
  ORV_EVENTLOG_AUDIT_SUCCESS = 8,
  ORV_EVENTLOG_AUDIT_FAILURE = 16
};

/* The most insertion strings ReportEventLogEx takes before its null terminator. */
#define ORV_EVENT_MAX_STRINGS 100

ORVNOTIFY_EXTERN_C_BEGIN

/* Names the default source (null: "ORVNotify") and opens it, registering it with the
 * library's own message file first when it is not registered yet. */
ORVNOTIFY_API int InitDefaultEventSource(const char* source);
/* Reports event 0x0005000A with text as its one insertion string through the default
 * source, opening "ORVNotify" first when the default source is not open. */
ORVNOTIFY_API int ReportEventLog(int eventType, unsigned short category, const char* text);
/* Registers a source; a null or empty message file means the library's own file. */
ORVNOTIFY_API int CreateEventSource(const char* source, const char* messageFile,
                                    unsigned short categoryCount);
/* Removes a source's registration with all its subkeys. */
ORVNOTIFY_API int RemoveEventSource(const char* source);
/* Opens a registered source on server (null or empty: this machine). */
ORVNOTIFY_API int OpenEventSource(const char* server, const char* source, void** handle);
ORVNOTIFY_API int CloseEventSource(void* handle);
/* The insertion strings follow eventId and end with a null pointer (at most
 * ORV_EVENT_MAX_STRINGS of them). */
ORVNOTIFY_API int ReportEventLogEx(void* handle, int eventType, unsigned short category,
                                   unsigned long eventId, ...);

ORVNOTIFY_EXTERN_C_END

#endif

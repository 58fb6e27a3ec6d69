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
  X(ORV_EVENT_SYSTEM, -6100000, "the system refused the event-log operation")            \
  X(ORV_EVENT_UNRESOLVED, -6000006, "the syslog server's host name could not be resolved") \
  X(ORV_EVENT_CONNECT_FAILED, -6000008, "the syslog server could not be reached or refused the connection") \
  X(ORV_EVENT_SEND_FAILED, -6000028, "sending the record to the syslog server failed")    \
  X(ORV_EVENT_TIMEOUT, -6000031, "the syslog server did not take the record in time")     \
  X(ORV_EVENT_BAD_OPTION, -6000047, "invalid syslog facility, level, transport or format") \
  X(ORV_EVENT_TLS_FAILED, -6000051,                                                      \
    "the TLS handshake with the syslog server failed or its certificate was refused")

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

/* How a source's reports are written (OpenEventSourceEx, CEventLogger::SetOptions).
 * InitEventLogOptions fills the defaults: facility user, the level from the event type,
 * RFC 5424 over UDP. A server is "host", "host:port", "[IPv6]:port" or a bare IPv6
 * address; the port defaults to 514 for UDP and TCP and to 6514 for TLS. A TLS server
 * is always checked: against caFile, else ORVNOTIFY_CA_FILE, else the system's store. */
enum {
  ORV_SYSLOG_DEFAULT = -1, /* facility user, or the event type's level */
  ORV_SYSLOG_UDP = 0,      /* RFC 5426, one record per datagram */
  ORV_SYSLOG_TCP = 1,      /* RFC 6587 octet counting */
  ORV_SYSLOG_TLS = 2,      /* RFC 5425 */
  ORV_SYSLOG_RFC5424 = 0,
  ORV_SYSLOG_RFC3164 = 1
};
typedef struct ORVEventLogOptions {
  int facility;  /* 0..23 (user is 1, local0 16) or ORV_SYSLOG_DEFAULT */
  int level;     /* 0..7 (emerg..debug) or ORV_SYSLOG_DEFAULT */
  int transport; /* ORV_SYSLOG_UDP, ORV_SYSLOG_TCP or ORV_SYSLOG_TLS */
  int format;    /* ORV_SYSLOG_RFC5424 or ORV_SYSLOG_RFC3164 (remote records) */
  int timeoutMs; /* connect and send on TCP and TLS; 0: 10000 */
  const char* caFile;   /* TLS: PEM CA certificates to trust; null: ORVNOTIFY_CA_FILE or the system's */
  const char* certFile; /* TLS: PEM client certificate (chain) for a server that asks; null: none */
  const char* keyFile;  /* TLS: its PEM private key; null: the key is in certFile */
} ORVEventLogOptions;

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
/* As OpenEventSource, with options (null: the defaults); ORV_EVENT_BAD_OPTION for a
 * value out of range. A TCP or TLS source connects here, so an unknown host, a refused
 * connection or a refused certificate fails the open (and a later report reconnects). */
ORVNOTIFY_API void InitEventLogOptions(ORVEventLogOptions* options);
ORVNOTIFY_API int OpenEventSourceEx(const char* server, const char* source, const ORVEventLogOptions* options,
                                    void** handle);
/* As OpenEventSourceEx, with timeoutMs (0 or less: none) the time-out of the open and of
 * each ReportEventLogEx through the handle as a whole: every wait of the call (the
 * connection, the TLS handshake, a reconnect, each write) counts against it, and a call
 * that runs out returns ORV_EVENT_TIMEOUT. The options' timeoutMs still bounds each wait. */
ORVNOTIFY_API int OpenEventSourceWithin(const char* server, const char* source, const ORVEventLogOptions* options,
                                        int timeoutMs, void** handle);
ORVNOTIFY_API int CloseEventSource(void* handle);
/* The insertion strings follow eventId and end with a null pointer (at most
 * ORV_EVENT_MAX_STRINGS of them). */
ORVNOTIFY_API int ReportEventLogEx(void* handle, int eventType, unsigned short category,
                                   unsigned long eventId, ...);

ORVNOTIFY_EXTERN_C_END

#endif

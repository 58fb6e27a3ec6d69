/* ORVNotify C interface: one notification (a title and a body) to a destination given as a
 * URL or as the name of a destination in the config file. Includable from C.
 *
 * Destination URLs, one scheme per channel (orvnotify(1) lists every option):
 *   smtp://[user@]host[:port]/?from=A&to=B[,C]&tls=starttls|none   mail (587, STARTTLS)
 *   smtps://[user@]host[:port]/?from=A&to=B                        mail, implicit TLS (465)
 *   http://... https://...                                         a web request to exactly that URL
 *   snmp://[community@]host[:port]/?version=1|2c                   an SNMP trap (162)
 *   snmpv3://user@host[:port]/?auth=sha&auth_password_file=F       an SNMPv3 trap
 *   inform://[community@|user@]host[:port]/?version=2c|3           an acknowledged inform
 *   popup://NAME-OR-ADDRESS/?from=SENDER                            a messenger-service pop-up
 *   page://PHONE/?port=N                                           a numeric page through a modem
 *   print://QUEUE                                                  a printed table
 *   event:///?source=S&type=error  event://host[:port]/...        an event-log entry (syslog)
 *   msn://, icq://, aim://ACCOUNT@[server[:port]]/?to=A;B          an instant message
 * Query values are percent-decoded (RFC 3986); a password in a URL is percent-encoded.
 * Secrets may also come from NAME_file / NAME_env options.
 *
 * The config file is TOML: $XDG_CONFIG_HOME/orvnotify/destinations.toml (~/.config/...),
 * or the file named by ORVNOTIFY_CONFIG; each destination is a table
 * [destinations.NAME] with url = "...", tags = [...] and any URL option as a key. */
#ifndef ORVNOTIFY_SEND_H
#define ORVNOTIFY_SEND_H

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_codes.h>

#define ORVNOTIFY_FAMILY_DESTINATION (-10000000)

/* X(name, value, meaning): see orvnotify_codes.h. */
#define ORVNOTIFY_DESTINATION_CODES(X)                                                                        \
  X(ORV_DEST_NO_MEMORY, -10000001, "out of memory")                                                          \
  X(ORV_DEST_BAD_URL, -10000020, "the destination is not a valid URL")                                        \
  X(ORV_DEST_UNKNOWN_SCHEME, -10000021, "no channel has this destination URL scheme")                         \
  X(ORV_DEST_MISSING_FIELD, -10000022, "a field that the channel requires is missing")                        \
  X(ORV_DEST_BAD_FIELD, -10000023, "a field is unknown to the channel or its value is not valid")             \
  X(ORV_DEST_UNKNOWN_NAME, -10000024, "no destination of this name in the config file")                      \
  X(ORV_DEST_CONFIG, -10000025, "the config file cannot be read or is not valid")                            \
  X(ORV_DEST_BAD_JSON, -10000026, "the request is not a valid JSON object")                                  \
  X(ORV_DEST_CONFLICT, -10000027, "a key of the request contradicts its destination URL")                    \
  X(ORV_DEST_SECRET, -10000028, "a secret's file or environment variable cannot be read")                    \
  X(ORV_DEST_INLINE_SECRET, -10000029, "a secret written inline is not kept: give NAME_file or NAME_env")    \
  X(ORV_DEST_BAD_TEXT, -10000030, "a text of the request is not valid UTF-8")                                \
  X(ORV_DEST_BAD_ARGUMENT, -10000031, "an argument is missing (null destination or request)")

enum { ORVNOTIFY_DESTINATION_CODES(ORVNOTIFY_ENUM_CODE) ORV_DEST_CODES_END_ = 0 };

ORVNOTIFY_EXTERN_C_BEGIN

/* Sends title and body (either may be null: empty) to destination, a destination URL or
 * the name of a configured destination. Returns 0, or a negative result code
 * (ORVNotifyResultText gives its meaning): an ORV_DEST_* code when the destination is not
 * valid (nothing is sent), else the channel's own code. */
ORVNOTIFY_API int ORVNotifySendURL(const char* destination, const char* title, const char* body);

/* The same request as a JSON object: {"dest": "...", "title": "...", "body": "..."} plus
 * any option of the destination's channel as a key. A key fills in an option the URL
 * lacks; a key that contradicts the URL is ORV_DEST_CONFLICT. */
ORVNOTIFY_API int ORVNotifySendJSON(const char* request);

/* The requests of every channel as one JSON text, for front ends that build their options
 * from it: {"channels": [{"name", "summary", "title", "body", "fields": [{"name", "kind",
 * "required", "secret", "operand", "hidden", "default", "max", "choices", "short", "value",
 * "help"}]}], "aliases": [{"name", "channel", "presets"}], "schemes": [{"scheme", "channel",
 * "summary", "example"}]}. Never null; valid for the life of the library. */
ORVNOTIFY_API const char* ORVNotifyRequestSchema(void);

/* Flags of ORVNotifyRequestResolve. */
enum {
  ORV_REQUEST_FOR_OUTBOX = 1, /* refuse a secret written inline (ORV_DEST_INLINE_SECRET) */
  ORV_REQUEST_MASKED = 2,     /* write inline secrets as "****" */
  ORV_REQUEST_OPTION_NAMES = 4 /* error lines name fields as options ("--proxy-host") */
};

/* Resolves request (the JSON of ORVNotifySendJSON, or {"channel": NAME, keys...}) against
 * the config file (null or "": the default) and checks it; nothing is sent. *out (free it
 * with ORVNotifyFreeText; may be null) receives {"channel", "dest" (the name or the URL
 * with its password masked), "destination" (the outbox's ordering key), "url" (the
 * request as a URL, masked, when its channel has a scheme), "request" (its keys)} or, on
 * failure, {"error": "one line", "dest" (the name or URL, masked even where it does not
 * parse)}. Returns 0 or an ORV_DEST_* code. */
ORVNOTIFY_API int ORVNotifyRequestResolve(const char* request, const char* config, int flags, char** out);

/* Resolves and delivers request (flags: ORV_REQUEST_OPTION_NAMES or 0); *outcome (free it with ORVNotifyFreeText; may be null)
 * receives {"code", "text", "dest", "status" (the SMTP reply or HTTP status), "detail",
 * "answer" (what the peer sent back, such as the HTTP body), "partial" (true when only
 * some recipients took it), "error" (the reason of a refused request)}. Returns the code. */
ORVNOTIFY_API int ORVNotifyRequestSend(const char* request, const char* config, int flags, char** outcome);

/* The configured destinations as a JSON array of {"name", "url" (masked), "tags"}; those
 * carrying tag only when tag is not null. Returns 0 or ORV_DEST_CONFIG (*out then holds
 * {"error": "FILE:LINE: ..."}). */
ORVNOTIFY_API int ORVNotifyConfigDestinations(const char* config, const char* tag, char** out);

/* Frees a text the calls above returned; null is ignored. */
ORVNOTIFY_API void ORVNotifyFreeText(char* text);

ORVNOTIFY_EXTERN_C_END

#endif

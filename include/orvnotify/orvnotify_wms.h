/* ORVNotify C interface: Messenger-service pop-ups. Includable from C. */
#ifndef ORVNOTIFY_WMS_H
#define ORVNOTIFY_WMS_H

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_codes.h>

/* X(name, value, meaning): see orvnotify_codes.h. */
#define ORVNOTIFY_WMS_CODES(X)                                                              \
  X(ORV_WMS_BAD_NAME_LENGTH, -9000001, "the node status reply has a wrong name-length byte")      \
  X(ORV_WMS_SOCKET_FAILED, -9000007, "the socket could not be created")                         \
  X(ORV_WMS_CONNECT_FAILED, -9000008, "the connection to port 139 failed or timed out")          \
  X(ORV_WMS_SEND_FAILED, -9000009, "a packet could not be sent")                                \
  X(ORV_WMS_RECV_FAILED, -9000010, "no reply, or the receive failed")                           \
  X(ORV_WMS_BAD_REPLY, -9000029, "the receiver's reply did not fit, or it refused the session") \
  X(ORV_WMS_TIMEOUT, -9000031, "the receiver did not answer within the call's time-out")        \
  X(ORV_WMS_REFUSED, -9000032, "the receiver refused the message (SMB error class)")            \
  X(ORV_WMS_INVALID_PARAMETER, -9000100, "an argument is missing, too long or not a valid receiver")

enum { ORVNOTIFY_WMS_CODES(ORVNOTIFY_ENUM_CODE) ORV_WMS_CODES_END_ = 0 };

ORVNOTIFY_EXTERN_C_BEGIN

/* Sends text (length 1 to 1600 bytes) from sender (1 to 30 characters) to receiver, a
 * dotted IPv4 address or a computer name of 1 to 15 characters, as a messenger-service
 * pop-up; up to 3 attempts. Returns 0 or an ORV_WMS_* code. */
ORVNOTIFY_API int SendWMSMessage(const char* receiver, const char* sender, const char* text,
                                 unsigned int length);
/* SendWMSMessage within timeoutMs for the whole call (0 or less: no limit beyond each
 * wait's own): the name queries, the connection, every reply and the pauses between
 * attempts all count against it. ORV_WMS_TIMEOUT when it runs out. */
ORVNOTIFY_API int SendWMSMessageWithin(const char* receiver, const char* sender, const char* text,
                                       unsigned int length, int timeoutMs);

ORVNOTIFY_EXTERN_C_END

#endif

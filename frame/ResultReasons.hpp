// The reasons every family shares. A failure is -(F * 1000000 + reason); a code that its
// family's list does not name is explained by its reason (the e-mail family names them
// all). X(name, reason, meaning), reasons as positive numbers.
#pragma once

#include "orvnotify/orvnotify_codes.h"  // ORVNOTIFY_ENUM_CODE makes the enum

#define ORV_SHARED_REASONS(X)                                                              \
  X(ORV_REASON_NO_MEMORY, 1, "out of memory")                                              \
  X(ORV_REASON_NO_OBJECT, 2, "the channel's sender or implementation object is missing")   \
  X(ORV_REASON_NO_SOCKET, 7, "the socket could not be created")                            \
  X(ORV_REASON_BAD_ARGUMENT_1, 21, "an argument is missing, empty or too long")            \
  X(ORV_REASON_BAD_ARGUMENT_2, 22, "an argument is missing, empty or too long")            \
  X(ORV_REASON_BAD_ARGUMENT_3, 23, "an argument is missing, empty or too long")            \
  X(ORV_REASON_BAD_ARGUMENT_4, 24, "an argument is missing, empty or too long")            \
  X(ORV_REASON_BAD_GREETING, 26, "the peer's greeting is not the expected one")            \
  X(ORV_REASON_IO_FAILED, 28, "sending or receiving failed")                               \
  X(ORV_REASON_UNEXPECTED_REPLY, 29, "the peer answered with an unexpected reply")         \
  X(ORV_REASON_TIMEOUT, 31, "the peer did not answer in time")                             \
  X(ORV_REASON_REFUSED, 32, "the peer refused the request")                                \
  X(ORV_REASON_AUTH_UNSUPPORTED, 34, "the requested authentication method is not offered") \
  X(ORV_REASON_FILE_FAILED, 41, "a local file cannot be opened or read")                   \
  X(ORV_REASON_CALLBACK_FAILED, 42, "the caller's data callback reported an error")        \
  X(ORV_REASON_NOT_SUPPORTED, 9999, "this kind of channel or function is not supported")

enum { ORV_SHARED_REASONS(ORVNOTIFY_ENUM_CODE) };

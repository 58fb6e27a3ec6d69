// LineStream: the byte stream a line dialogue (LineDialogue.hpp) runs over: a TCP
// connection, TLS over it, a serial line. Each call ends by the deadline it is given,
// however slowly the peer moves. Used by one thread at a time.
#pragma once

#include <cstddef>

#include "source/util/net/Deadline.hpp"

class LineStream {
 public:
  enum Status { kOk = 0, kClosed, kTimedOut, kFailed };

  virtual ~LineStream() = default;
  // All of data, or a failure. more: further data follows at once, so the stream may
  // hold these bytes back to join them with the next (a socket's MSG_MORE).
  virtual Status Write(const char* data, size_t length, bool more, const Deadline& deadline) = 0;
  // What has arrived, at least one byte and at most capacity, into buffer (*got bytes);
  // kClosed when the peer has ended the stream.
  virtual Status Read(char* buffer, size_t capacity, size_t* got, const Deadline& deadline) = 0;
};

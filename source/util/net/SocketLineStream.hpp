// SocketLineStream: a LineStream over a connected OrvSocket (plain, through a proxy, or
// after startTLS: the socket carries the TLS records itself). The deadline of each call
// becomes the socket's, so every wait inside the socket is cut to it.
#pragma once

#include "source/util/net/LineStream.hpp"

class OrvSocket;

class SocketLineStream : public LineStream {
 public:
  explicit SocketLineStream(OrvSocket* socket = nullptr) : m_socket(socket) {}
  void Attach(OrvSocket* socket) { m_socket = socket; }  // not owned

  Status Write(const char* data, size_t length, bool more, const Deadline& deadline) override;
  Status Read(char* buffer, size_t capacity, size_t* got, const Deadline& deadline) override;

 private:
  Status Failure() const;
  OrvSocket* m_socket;
};

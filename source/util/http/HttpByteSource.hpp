// What the response reader needs from a transport: lines and byte runs. The source over
// a socket (plain or inside TLS; optionally buffered, for a connection that keeps it
// between responses). One thread at a time.
#pragma once

class OrvSocket;

class HttpByteSource {
 public:
  virtual ~HttpByteSource() = default;
  // One line into buffer, without its LF and a CR before it, 0-terminated when shorter
  // than capacity. Returns the length; capacity when the line did not fit; a negative
  // value on failure or when the peer closed before the line's LF.
  virtual int readLine(char* buffer, int capacity) = 0;
  // Up to length bytes: the count, 0 when the peer closed, negative on failure.
  virtual int readSome(char* buffer, int length) = 0;
};

class SocketByteSource : public HttpByteSource {
 public:
  // buffered: reads ahead into its own buffer; only for a source that lives as long as
  // the connection, since bytes read ahead belong to the next response.
  SocketByteSource(OrvSocket* socket, bool buffered);
  int readLine(char* buffer, int capacity) override;
  int readSome(char* buffer, int length) override;
  // Bytes received from the peer so far (read ahead or not): whether a peer answered at
  // all decides whether a request may be sent again.
  long long received() const { return m_received; }

 private:
  bool fill();

  OrvSocket* m_socket;
  bool m_buffered;
  char m_buffer[4096];
  int m_begin = 0;
  int m_end = 0;
  long long m_received = 0;
};

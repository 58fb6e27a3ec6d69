// CHttpResponse: one HTTP/1.x response (RFC 9112): status line, header fields and a body
// delimited by Content-Length, chunked transfer coding (RFC 9112 7.1) or the end of the
// connection, kept up to a ceiling (bytes beyond it are read and dropped). One thread at a time.
#pragma once

#include <memory>

#include "source/util/text/ByteString.hpp"
#include "source/util/http/HttpHeader.hpp"
#include "source/util/http/HttpURL.hpp"

class OrvSocket;
class HttpByteSource;

class CHttpResponse : public CHttpHeader {
 public:
  CHttpResponse();
  CHttpResponse(const CHttpResponse&) = delete;
  CHttpResponse& operator=(const CHttpResponse&) = delete;
  ~CHttpResponse() override;
  void clear() override;

  // Why the last read failed: the peer's bytes ended or could not be read (kIoFailed), or
  // they arrived but are not a well-formed HTTP answer (the others).
  enum class Failure { kNone, kIoFailed, kBadStatusLine, kHeaderTooLong, kBadHeader, kBadContentLength, kBadChunk };

  bool readFromSocket(OrvSocket* socket);
  // The reader under both: any transport that gives lines and byte runs.
  bool readFrom(HttpByteSource& source, const char* label);

  Failure failure() const { return m_failure; }
  int getStatus() const { return m_status; }
  bool isComplete() const { return m_complete; }
  const CByteString& getVersion() const { return m_version; }
  // The body and its length; false without a body. The body is followed by a 0 byte.
  bool getBody(const char*& data, int& length) const;
  int bodyLength() const { return m_bodyLength; }
  int bodyCapacity() const { return m_capacity; }
  bool isChunked() const;
  bool isKeepAlive() const;
  void setMaxSize(int bytes) { m_maxSize = bytes; }
  // The body carries credentials (an OAuth2 token answer): the trace gives its length only.
  void setBodySecret(bool secret) { m_bodySecret = secret; }
  // The response answers CONNECT: a 2xx has no content (RFC 9110 9.3.6), the tunnel's
  // bytes follow it.
  void setForConnect(bool connect) { m_forConnect = connect; }
  bool isForConnect() const { return m_forConnect; }
  void setURLObject(const CURL& url) { m_url = url; }
  const CURL& getURL() const { return m_url; }

  // A status line "HTTP/<digits and dots> <digits> <reason>"; fills version and status.
  static bool parseStatusLine(const char* line, CByteString& version, int& status);

 private:
  struct FreeDeleter {
    void operator()(char* p) const;
  };
  // Whether the status allows content at all (RFC 9112 6.3 items 1 and 2).
  bool hasBody() const;
  // Content without chunks or Content-Length: it ends when the connection does.
  bool endsWithClose() const;
  bool enlargeBuffer(int extra);
  bool readContent(HttpByteSource& source);
  bool readChunked(HttpByteSource& source);
  bool readUntilClose(HttpByteSource& source);
  // Reads n bytes completely into the body (at the current length).
  bool readInto(HttpByteSource& source, int n);
  bool skip(HttpByteSource& source, long long n);
  bool countWire(long long n);
  // Records why the read fails; always false.
  bool fail(Failure why);

  CByteString m_version;
  int m_maxSize;
  int m_capacity = 0;
  int m_bodyLength = 0;
  std::unique_ptr<char, FreeDeleter> m_body;
  bool m_complete = false;
  int m_status = -1;
  CURL m_url;
  long long m_wireBody = 0;  // body bytes consumed from the wire by this read
  bool m_forConnect = false;
  Failure m_failure = Failure::kNone;
  bool m_bodySecret = false;
};

// CHttpRequest: method, target URL, version, header fields and body of one HTTP/1.1
// request (RFC 9112 section 3), rendered in origin form, absolute form for an HTTP proxy,
// or as the CONNECT request that opens a tunnel (RFC 9110 9.3.6). One thread at a time.
#pragma once

#include <cstddef>
#include <memory>

#include "source/util/text/ByteString.hpp"
#include "source/util/http/HttpHeader.hpp"
#include "source/util/http/HttpURL.hpp"

class OrvSocket;

class CHttpRequest : public CHttpHeader {
 public:
  enum Encoding { ENC_AS_IS = 0, ENC_URL = 1, ENC_BASE64 = 2, ENC_7BIT = 3 };

  CHttpRequest();
  CHttpRequest(const CHttpRequest& other);
  CHttpRequest& operator=(const CHttpRequest& other);
  ~CHttpRequest() override;
  // Back to the defaults: GET, version 1.1, Accept, User-Agent, Accept-Language.
  void clear() override;

  bool setMethod(const char* method);
  const CByteString& getMethod() const { return m_method; }
  // Parses the text (without scheme for CONNECT). Sets "Host".
  bool setURL(const char* text);
  // From parts. False when the host is empty or the host or path holds CR, LF or NUL
  // (they would split the request line); length arguments say how long the texts are.
  bool setURL(const char* host, const char* path, int port, const char* scheme);
  bool setURL(const CByteString& host, const CByteString& path, int port, const char* scheme);
  void setURLObject(const CURL& url);
  CURL getURL() const { return m_url; }
  const CURL& url() const { return m_url; }
  bool isValid() const { return m_urlValid; }
  void setViaProxy(bool viaProxy) { m_viaProxy = viaProxy; }
  bool isViaProxy() const { return m_viaProxy; }

  // A field whose value is a credential (an API key, a signature): traces show it masked,
  // as they show Authorization.
  bool setSecretHeader(const char* name, const char* value);
  // The request target traces show in place of the real one, whose path or query holds a
  // credential (a webhook's secret segment).
  void setTracedTarget(const CByteString& target) { m_tracedTarget = target; }
  // The body holds credentials: traces give its length only.
  void setBodySecret(bool secret) { m_bodySecret = secret; }

  bool setContentType(const char* type);
  bool setPostData(const void* data, int length);
  bool addPostField(const char* name, const char* value, int length, int encoding);
  const char* body() const { return m_body ? m_body.get() : ""; }
  int bodyLength() const { return m_bodyLength; }
  int bodyCapacity() const { return m_bodyCapacity; }

  // Follows a Location value; keepMethod false turns the request into a body-less GET.
  bool redirectTo(const char* location, bool keepMethod);

  CByteString toText() const;
  CByteString toConnectText() const;
  // The head and then the body, each sent whole.
  bool writeToSocket(OrvSocket* socket) const;
  // The head as toText renders it, with credential values masked, for the trace.
  CByteString maskedText(const CByteString& text) const;

 private:
  struct FreeDeleter {
    void operator()(char* p) const;
  };
  void emptyBody();
  bool appendBody(const char* data, size_t length);
  bool reserveBody(size_t length);
  void setHostHeader();

  CURL m_url;
  CByteString m_method;
  CByteString m_version;
  int m_bodyCapacity = 0;
  int m_bodyLength = 0;
  std::unique_ptr<char, FreeDeleter> m_body;
  bool m_urlValid = false;
  bool m_viaProxy = false;
  bool m_multipart = false;
  bool m_bodySecret = false;
  CByteString m_tracedTarget;
  CByteStringArray m_secretHeaders;
};

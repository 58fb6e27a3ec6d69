// CHttpCookie: one cookie parsed from a Set-Cookie value (RFC 2109 / RFC 2965 syntax),
// with its attributes; rendered back in the version 1 "Cookie" syntax.
#pragma once

#include "source/util/text/ByteString.hpp"
#include "source/util/http/HttpHeader.hpp"
#include "source/util/http/HttpURL.hpp"

class CHttpCookie {
 public:
  CHttpCookie();
  CHttpCookie(const CHttpCookie&) = default;
  CHttpCookie& operator=(const CHttpCookie&) = default;
  virtual ~CHttpCookie();

  // One Set-Cookie value received for a request to url.
  bool parse(const CURL& url, const char* text);
  const CByteString& getName() const { return m_name; }
  CByteString getValue() const;
  CByteString getPath() const;
  CByteString getDomain() const;
  // The Secure attribute (RFC 6265 4.1.2.5): sent only over TLS.
  bool isSecure() const { return m_secure; }
  // name=value; $Path=...; $Domain=... and one space.
  CByteString toHeaderText() const;

  // Position in "comment", "domain", "max-age", "path", "secure", "version", "expires", or -1.
  static int attributeIndex(const char* name);

 private:
  CHttpHeader m_attributes;
  CByteString m_name;
  CByteString m_value;
  bool m_secure = false;
};

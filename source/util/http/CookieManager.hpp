// CCookieManager: the cookie jar of one HTTP connection. Cookies are kept in descending
// path order and replaced by name, domain and path; expiry is not tracked (the jar lives
// as long as its connection). A cookie whose domain does not match the host that set it
// is refused (RFC 2965 3.3.2). One thread at a time.
#pragma once

#include <vector>

#include "source/util/text/ByteString.hpp"
#include "source/util/http/HttpCookie.hpp"

class CHttpResponse;

class CCookieManager {
 public:
  CCookieManager();
  virtual ~CCookieManager();

  // "$Version=\"1\"; " and the cookies that apply to url; "" when none does.
  CByteString getCookieHeader(const CURL& url) const;
  bool storeCookies(const CHttpResponse& response);
  bool addSetCookie(const CURL& url, const char* value);
  void addOrReplace(const CHttpCookie& cookie);
  int count() const { return static_cast<int>(m_cookies.size()); }

 private:
  bool addOne(const CURL& url, const CByteString& text);

  std::vector<CHttpCookie> m_cookies;
};

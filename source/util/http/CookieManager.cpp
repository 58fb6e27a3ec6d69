// CCookieManager: storing Set-Cookie values and rendering the Cookie field.
#include "source/util/http/CookieManager.hpp"

#include <cstring>

#include "source/util/http/HttpLimits.hpp"
#include "source/util/http/HttpResponse.hpp"
#include "source/util/text/TextHelpers.hpp"

// Keeps a list of cookies sorted by path in descending strcmp order, so a longer path comes before
// any path that is a prefix of it, and cookies are sent in that order. storeCookies passes each
// Set-Cookie value to addSetCookie, which splits it where needed. addOne then parses and checks
// each piece before addOrReplace puts it in the list. getCookieHeader only reads the list,
// filtering by host, scheme and path.
CCookieManager::CCookieManager() = default;
CCookieManager::~CCookieManager() = default;

CByteString CCookieManager::getCookieHeader(const CURL& url) const {
  CByteString out;
  const CByteString& path = url.getPath();
  for (const CHttpCookie& cookie : m_cookies) {
    CByteString cpath = cookie.getPath();
    if (!DomainMatch(url.getHost(), cookie.getDomain())) continue;
    if (cookie.isSecure() && !url.isSecure()) continue;
    // Compares only the first cpath bytes, so an empty cookie path matches every request.
    if (strncmp(path, cpath, static_cast<size_t>(cpath.GetLength())) != 0) continue;
    out += out.IsEmpty() ? "$Version=\"1\"; " : "; ";
    out += cookie.toHeaderText();
  }
  return out;
}

bool CCookieManager::storeCookies(const CHttpResponse& response) {
  for (int i = 0; i < response.headerCount(); ++i) {
    const CByteString& name = response.headerName(i);
    // The first refused value ends the loop; cookies stored before it stay in the jar.
    if (name.GetLength() == 10 && StrNICmp(name, "set-cookie", 10) == 0 &&
        !addSetCookie(response.getURL(), response.headerValue(i)))
      return false;
  }
  return true;
}

bool CCookieManager::addOne(const CURL& url, const CByteString& text) {
  CHttpCookie cookie;
  if (!cookie.parse(url, text)) return false;
  // A server may set cookies for itself and its parent domains only.
  if (!DomainMatch(url.getHost(), cookie.getDomain())) return false;
  // A Secure cookie set in the clear could stand in for one set over TLS: ignored.
  if (cookie.isSecure() && !url.isSecure()) return true;
  addOrReplace(cookie);
  return true;
}

bool CCookieManager::addSetCookie(const CURL& url, const char* value) {
  if (value == nullptr) return false;
  CByteString text(value);
  // An expires date may itself contain a comma, as in "Wed, 09 Jun", so such a value is parsed
  // whole as one cookie.
  if (StrIStr(value, "expires") != nullptr) return addOne(url, text);
  CByteStringArray pieces;
  int start = 0;
  // For "a=1,b=2" the pieces are "a=1" and, from start 4, "b=2". The <= means a trailing comma
  // still yields one last, empty piece, which parse judges.
  while (start <= text.GetLength()) {
    int comma = text.Find(',', start);
    CByteString piece = comma >= 0 ? text.Mid(start, comma - start) : text.Mid(start);
    if (!addOne(url, piece)) return false;
    if (comma < 0) break;
    start = comma + 1;
  }
  return true;
}

void CCookieManager::addOrReplace(const CHttpCookie& cookie) {
  CByteString path = cookie.getPath();
  for (size_t i = 0; i < m_cookies.size(); ++i) {
    CByteString p = m_cookies[i].getPath();
    int order = strcmp(p, path);
    // Entries with an equal path all lie before this point, so no duplicate can follow and the new
    // cookie belongs here. With "/b" and "/a" stored, "/aa" goes between them. The limit blocks
    // only insertions: a full jar still replaces a cookie.
    if (order < 0) {
      if (m_cookies.size() >= static_cast<size_t>(httplimits::kMaxCookies)) return;
      m_cookies.insert(m_cookies.begin() + static_cast<long>(i), cookie);
      return;
    }
    if (order == 0 && m_cookies[i].getDomain() == cookie.getDomain() && m_cookies[i].getName() == cookie.getName()) {
      m_cookies[i] = cookie;
      return;
    }
  }
  if (m_cookies.size() < static_cast<size_t>(httplimits::kMaxCookies)) m_cookies.push_back(cookie);
}

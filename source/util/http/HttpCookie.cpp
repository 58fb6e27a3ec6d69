// CHttpCookie parsing: "name=value; attr=value; ..." split at ";".
#include "source/util/http/HttpCookie.hpp"

#include <cstring>

#include "source/util/text/TextHelpers.hpp"

namespace {

const char kTrimSet[] = " \r\n\t";
const char* const kAttributes[] = {"comment", "domain", "max-age", "path", "secure", "version", "expires"};

CByteString Unquoted(const CByteString& v) {
  int n = v.GetLength();
  if (n >= 2 && v[0] == '"' && v[n - 1] == '"') return v.Mid(1, n - 2);
  return v;
}

}  // namespace

CHttpCookie::CHttpCookie() = default;
CHttpCookie::~CHttpCookie() = default;

int CHttpCookie::attributeIndex(const char* name) {
  CByteString lower(name);
  lower.MakeLower();
  for (int i = 0; i < static_cast<int>(sizeof kAttributes / sizeof kAttributes[0]); ++i)
    if (lower == kAttributes[i]) return i;
  return -1;
}

bool CHttpCookie::parse(const CURL& url, const char* text) {
  if (text == nullptr || strchr(text, '=') == nullptr) return false;
  CByteString all(text);
  CHttpHeader attributes;
  CByteString name, value;
  bool secure = false;
  int start = 0;
  for (bool first = true; start <= all.GetLength(); first = false) {
    int semi = all.Find(';', start);
    CByteString segment = semi >= 0 ? all.Mid(start, semi - start) : all.Mid(start);
    start = semi >= 0 ? semi + 1 : all.GetLength() + 1;
    CByteString n, v;
    int eq = segment.Find('=');
    if (eq >= 0) {
      n = segment.Left(eq);
      v = segment.Mid(eq + 1);
      n.TrimRight(kTrimSet);
      n.TrimLeft(kTrimSet);
      v.TrimRight(kTrimSet);
      v.TrimLeft(kTrimSet);
    } else {
      CByteString flag(segment);
      flag.TrimRight(kTrimSet);
      flag.TrimLeft(kTrimSet);
      if (!first && flag.GetLength() == 6 && StrNICmp(flag, "secure", 6) == 0) secure = true;
    }
    if (first) {
      if (attributeIndex(n) >= 0 || n.IsEmpty()) return false;
      name = n;
      value = v;
      continue;
    }
    CByteString lower(n);
    lower.MakeLower();
    if (lower == "path" && v.IsEmpty()) v = url.getPath();
    if (lower == "domain" && v.IsEmpty()) v = url.getHost();
    attributes.setHeader(n, v);  // an empty name or value is dropped
  }
  if (!attributes.hasHeader("path")) attributes.setHeader("path", url.getPath());
  if (!attributes.hasHeader("domain")) attributes.setHeader("domain", url.getHost());
  m_name = name;
  m_value = value;
  m_attributes = attributes;
  m_secure = secure;
  return true;
}

CByteString CHttpCookie::getValue() const { return Unquoted(m_value); }

CByteString CHttpCookie::getPath() const {
  CByteString v;
  m_attributes.getHeader("path", v);
  return Unquoted(v);
}

CByteString CHttpCookie::getDomain() const {
  CByteString v;
  m_attributes.getHeader("domain", v);
  return Unquoted(v);
}

CByteString CHttpCookie::toHeaderText() const {
  CByteString out = m_name + "=" + m_value;
  CByteString v;
  if (m_attributes.getHeader("path", v)) out += "; $Path=" + v;
  if (m_attributes.getHeader("domain", v) && !IsDottedQuad(v)) out += "; $Domain=" + v;
  out += " ";
  return out;
}

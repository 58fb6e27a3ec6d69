// CHttpHeader: checks keep every stored field safe to render as one header line.
#include "source/util/http/HttpHeader.hpp"

#include <climits>
#include <cstring>

#include "source/util/text/TextHelpers.hpp"

namespace {
const char kTrimSet[] = " \r\n\t";
}

CHttpHeader::CHttpHeader() = default;
// Values may carry credentials (Authorization, Proxy-Authorization, Cookie): none is left
// behind in freed memory.
CHttpHeader::~CHttpHeader() { wipeValues(); }

void CHttpHeader::wipeValues() {
  for (int i = 0; i < m_values.GetSize(); ++i) m_values[i].Wipe();
}

void CHttpHeader::clear() {
  wipeValues();
  m_names.RemoveAll();
  m_values.RemoveAll();
}

bool CHttpHeader::normalise(const char* name, const char* value, CByteString& n, CByteString& v) {
  if (name == nullptr || value == nullptr) return false;
  n = name;
  v = value;
  n.TrimRight(kTrimSet);
  n.TrimLeft(kTrimSet);
  v.TrimRight(kTrimSet);
  v.TrimLeft(kTrimSet);
  if (n.IsEmpty() || v.IsEmpty()) return false;
  if (strpbrk(n, ":\r\n") != nullptr) return false;
  if (strpbrk(v, "\r\n") != nullptr) return false;
  return true;
}

int CHttpHeader::find(const char* name) const {
  if (name == nullptr) return -1;
  size_t len = strlen(name);
  for (int i = 0; i < m_names.GetSize(); ++i) {
    const CByteString& n = m_names[i];
    if (static_cast<size_t>(n.GetLength()) == len && StrNICmp(n, name, len) == 0) return i;
  }
  return -1;
}

bool CHttpHeader::setHeader(const char* name, const char* value) {
  CByteString n, v;
  if (!normalise(name, value, n, v)) return false;
  int i = find(n);
  if (i >= 0) {
    m_values[i].Wipe();
    m_values.SetAt(i, v);
    return true;
  }
  if (m_names.Add(n) < 0) return false;
  if (m_values.Add(v) < 0) {
    m_names.RemoveAt(m_names.GetSize() - 1);
    return false;
  }
  return true;
}

bool CHttpHeader::setHeader(const char* name, int value) {
  CByteString v;
  v.Format("%d", value);
  return setHeader(name, v);
}

bool CHttpHeader::addHeader(const char* name, const char* value) {
  CByteString n, v;
  if (!normalise(name, value, n, v)) return false;
  if (m_names.Add(n) < 0) return false;
  if (m_values.Add(v) < 0) {
    m_names.RemoveAt(m_names.GetSize() - 1);
    return false;
  }
  return true;
}

bool CHttpHeader::getHeader(const char* name, CByteString& value) const {
  int i = find(name);
  if (i < 0) return false;
  value = m_values[i];
  return true;
}

bool CHttpHeader::getHeaderInt(const char* name, int& value) const {
  CByteString text;
  if (!getHeader(name, text) || !IsDigitsOrIn(text, "+-")) return false;
  // Leading sign, then the leading digits; a number outside int is refused.
  const char* p = text;
  bool negative = false;
  while (*p == '+' || *p == '-') negative = (*p++ == '-') != negative;
  long long v = 0;
  bool digits = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    digits = true;
    v = v * 10 + (*p - '0');
    if (v > INT_MAX) return false;
  }
  if (!digits) return false;
  value = static_cast<int>(negative ? -v : v);
  return true;
}

void CHttpHeader::removeHeader(const char* name) {
  for (int i = find(name); i >= 0; i = find(name)) {
    m_names.RemoveAt(i);
    m_values[i].Wipe();
    m_values.RemoveAt(i);
  }
}

CByteString CHttpHeader::headersText() const {
  CByteString out;
  for (int i = 0; i < m_names.GetSize(); ++i) {
    out += m_names[i];
    out += ": ";
    out += m_values[i];
    out += "\r\n";
  }
  return out;
}

bool CHttpHeader::parseHeaders(const char* text) {
  if (text == nullptr) return false;
  bool ok = true;
  const char* p = text;
  while (*p != '\0') {
    const char* end = strstr(p, "\r\n");
    size_t len = end ? static_cast<size_t>(end - p) : strlen(p);
    CByteString line(p, static_cast<int>(len));
    int colon = line.Find(':');
    if (colon < 0 || !addHeader(line.Left(colon), line.Mid(colon + 1))) ok = false;
    if (end == nullptr) break;
    p = end + 2;
  }
  return ok;
}

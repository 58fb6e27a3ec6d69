// CURL parsing and building. The split between directory and file part is made at the
// last "/" of the whole text, so a query holding "/" moves the split (as the callers expect).
// Path and query are kept as they go on the wire: percent-encoded (RFC 3986 2.1) wherever
// a byte may not stand for itself, the fragment left out (RFC 9110 7.1: it is never sent).
#include "source/util/http/HttpURL.hpp"

#include <cstring>
#include <string>

#include "source/util/text/TextHelpers.hpp"

namespace {

const char kTrimSet[] = " \r\n\t";

// A port written as 1 to 5 digits with a value of 1 to 65535, or -1.
int ParsePort(const CByteString& text) {
  int n = text.GetLength();
  // Five digits at most keep the value at 99999 or below, so the sum cannot overflow before the
  // range check. Leading zeros are accepted within that length: "00080" gives 80, "000080" gives
  // -1.
  if (n < 1 || n > 5) return -1;
  int value = 0;
  for (int i = 0; i < n; ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return (value >= 1 && value <= 65535) ? value : -1;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A byte that may stand for itself in a path or query (RFC 3986 3.3, 3.4): unreserved,
// sub-delims, ":", "@", "/" and "?".
bool StandsForItself(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c != '\0' && std::strchr("-._~!$&'()*+,;=:@/?", c) != nullptr;
}

// The request target from the first "/" on: up to any "#", every other byte (spaces,
// controls, non-ASCII, a "%" that starts no %XX) written %XX; an existing %XX stays.
CByteString WireTarget(const CByteString& text) {
  std::string out;
  const int n = text.GetLength();
  for (int i = 0; i < n && text[i] != '#'; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (StandsForItself(c) || (c == '%' && i + 2 < n && IsHex(text[i + 1]) && IsHex(text[i + 2])))
      out += static_cast<char>(c);
    else
      AppendPercentEncoded(&out, c);
  }
  return CByteString(out.data(), static_cast<int>(out.size()));
}

}  // namespace

CURL::CURL() : m_scheme("http"), m_port(80) {}

CURL::~CURL() = default;

// Gives the same state as the constructor: http, port 80, all texts empty.
void CURL::reset() {
  m_url.Empty();
  m_scheme = "http";
  m_host.Empty();
  m_port = 80;
  m_path.Empty();
  m_file.Empty();
}

bool CURL::parse(const char* text, bool withScheme) {
  if (text == nullptr || *text == '\0') return false;
  CByteString work(text);
  work.TrimRight(kTrimSet);
  work.TrimLeft(kTrimSet);
  // A line break inside would split the request line it ends up in.
  if (work.Find('\r') >= 0 || work.Find('\n') >= 0) return false;

  CByteString scheme("http");
  int authority = 0;
  int sep = work.Find("://");
  if (sep >= 0) {
    scheme = work.Left(sep);
    scheme.MakeLower();
    authority = sep + 3;
  }
  int slash = work.Find('/', authority);
  CByteString hostPart = slash >= 0 ? work.Mid(authority, slash - authority) : work.Mid(authority);

  CByteString host;
  CByteString portText;
  int port = 80;
  int colon = hostPart.Find(':');
  if (hostPart.GetLength() > 0 && hostPart[0] == '[') {
    // An IPv6 literal (RFC 3986 3.2.2): "[" address "]" [ ":" port ], kept without brackets.
    int close = hostPart.Find(']');
    if (close < 2) return false;
    if (close + 1 < hostPart.GetLength() && hostPart[close + 1] != ':') return false;
    colon = close + 1 < hostPart.GetLength() ? close + 1 : -1;
  }
  if (colon >= 0) {
    host = hostPart.Left(colon);
    portText = hostPart.Mid(colon + 1);
    port = ParsePort(portText);
    if (port < 0) return false;
  } else {
    host = hostPart;
    if (StrNICmp(scheme, "https", 5) == 0) port = 443;
  }
  if (host.GetLength() > 0 && host[0] == '[') host = host.Mid(1, host.GetLength() - 2);

  reset();
  m_scheme = scheme;
  m_host = host;
  m_port = port;
  if (withScheme) m_url = scheme + "://";
  m_url += AuthorityHost(host);
  if (colon >= 0 && port != 80) {
    m_url += ':';
    m_url += portText;
  }
  if (slash >= 0) {
    const CByteString target = WireTarget(work.Mid(slash));
    int last = target.ReverseFind('/');
    m_path = target.Left(last + 1);
    m_file = target.Mid(last + 1);
    m_url += m_path;
    m_url += m_file;
  } else {
    m_path = "/";
    m_url += "/";
  }
  return true;
}

void CURL::set(const char* host, const char* pathText, int port, const char* scheme) {
  m_host = host;
  if (m_host.GetLength() > 2 && m_host[0] == '[' && m_host[m_host.GetLength() - 1] == ']')
    m_host = m_host.Mid(1, m_host.GetLength() - 2);
  m_port = port & 0xFFFF;
  m_scheme = scheme;
  CByteString rest(pathText);
  rest.TrimLeft(" /\r\n\t");
  CByteString full = "/" + rest;
  int sep = full.Find("://");
  if (sep >= 0) {
    // A full URL given as the path: keep what follows its authority.
    int slash = full.Find('/', sep + 3);
    full = slash >= 0 ? full.Mid(slash) : CByteString("/");
  }
  full = WireTarget(full);
  int last = full.ReverseFind('/');
  m_path = full.Left(last + 1);
  CByteString file = full.Mid(last + 1);
  file.TrimLeft('/');
  m_file = file;
  const CByteString authority = AuthorityHost(m_host);
  if (m_port != 80 && m_port != 443)
    m_url.Format("%s://%s:%d%s%s", m_scheme.GetString(), authority.GetString(), m_port, m_path.GetString(),
                 m_file.GetString());
  else
    m_url.Format("%s://%s%s%s", m_scheme.GetString(), authority.GetString(), m_path.GetString(),
                 m_file.GetString());
}

CByteString CURL::getRequestURI() const { return m_path + m_file; }

// A colon is what marks an IPv6 literal, so the host must be passed bare: "::1" gives "[::1]", a
// host without a colon comes back as it is.
CByteString CURL::AuthorityHost(const CByteString& host) {
  if (host.Find(':') < 0) return host;
  return "[" + host + "]";
}

// The length test is needed because comparing five characters alone would also accept a longer
// scheme that starts with "https".
bool CURL::isSecure() const { return m_scheme.GetLength() == 5 && StrNICmp(m_scheme, "https", 5) == 0; }

CByteString CURL::getHostPort() const {
  CByteString out(AuthorityHost(m_host));
  if (m_port != 80) out.AppendFormat(":%d", m_port);
  return out;
}

// Differs from getHostPort for https: on port 443 this gives "h", while getHostPort gives "h:443".
CByteString CURL::getHostField() const {
  int defaultPort = isSecure() ? 443 : 80;
  CByteString out(AuthorityHost(m_host));
  if (m_port != defaultPort) out.AppendFormat(":%d", m_port);
  return out;
}

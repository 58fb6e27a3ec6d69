// CHttpRequest: rendering and writing of requests (RFC 9112 3.2 request targets),
// form bodies (application/x-www-form-urlencoded, multipart/form-data of RFC 7578).
#include "source/util/http/HttpRequest.hpp"

#include <cstdlib>
#include <cstring>

#include "frame/DebugTrace.hpp"
#include "source/util/text/Base64.hpp"
#include "source/util/http/HttpLimits.hpp"
#include "source/util/net/OrvSocket.hpp"
#include "source/util/text/TextHelpers.hpp"

namespace {

const char kDelimiter[] = "---------------------------7d13d6252401f0";  // "--" + boundary
const char kBoundary[] = "-------------------------7d13d6252401f0";
const char kCloseDelimiter[] = "---------------------------7d13d6252401f0--\r\n";

// CR, LF or NUL inside the first length bytes of text.
bool HasLineBreakOrNul(const char* text, int length) {
  for (int i = 0; i < length; ++i)
    if (text[i] == '\r' || text[i] == '\n' || text[i] == '\0') return true;
  return false;
}

bool IsPrintable7Bit(const char* text, int length) {
  for (int i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\t' || c == '\r' || c == '\n') continue;
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

}  // namespace

void CHttpRequest::FreeDeleter::operator()(char* p) const { std::free(p); }

CHttpRequest::CHttpRequest() { CHttpRequest::clear(); }

CHttpRequest::CHttpRequest(const CHttpRequest& other) : CHttpHeader(other) { *this = other; }

CHttpRequest& CHttpRequest::operator=(const CHttpRequest& other) {
  if (this == &other) return *this;
  CHttpHeader::operator=(other);
  m_url = other.m_url;
  m_method = other.m_method;
  m_version = other.m_version;
  m_urlValid = other.m_urlValid;
  m_viaProxy = other.m_viaProxy;
  m_multipart = other.m_multipart;
  m_bodySecret = other.m_bodySecret;
  m_tracedTarget = other.m_tracedTarget;
  m_secretHeaders.RemoveAll();
  for (int i = 0; i < other.m_secretHeaders.GetSize(); ++i) m_secretHeaders.Add(other.m_secretHeaders[i]);
  emptyBody();
  if (other.m_bodyLength > 0) appendBody(other.body(), static_cast<size_t>(other.m_bodyLength));
  return *this;
}

CHttpRequest::~CHttpRequest() = default;

void CHttpRequest::clear() {
  CHttpHeader::clear();
  emptyBody();
  m_urlValid = false;
  m_viaProxy = false;
  m_multipart = false;
  m_bodySecret = false;
  m_tracedTarget.Empty();
  m_secretHeaders.RemoveAll();
  m_method = "GET";
  m_version = "1.1";
  m_url.reset();
  setHeader("Accept", "*/*");
  setContentType(nullptr);
  setHeader("User-Agent", "Mozilla/4.0 (compatible; MSIE 5.5; Windows 98)");
  setHeader("Accept-Language", "en-us");
}

bool CHttpRequest::setMethod(const char* method) {
  if (method == nullptr) return false;
  CByteString m(method);
  m.Trim();
  m.MakeUpper();
  if (m != "GET" && m != "POST" && m != "PUT" && m != "CONNECT") return false;
  m_method = m;
  return true;
}

void CHttpRequest::setHostHeader() { setHeader("Host", m_url.getHostField()); }

bool CHttpRequest::setURL(const char* text) {
  CURL parsed;
  if (!parsed.parse(text, m_method != "CONNECT") || parsed.getHost().IsEmpty()) {
    m_urlValid = false;
    return false;
  }
  m_url = parsed;
  m_urlValid = true;
  setHostHeader();
  return true;
}

bool CHttpRequest::setURL(const char* host, const char* path, int port, const char* scheme) {
  return setURL(CByteString(host), CByteString(path), port, scheme);
}

bool CHttpRequest::setURL(const CByteString& host, const CByteString& path, int port, const char* scheme) {
  // The caller's host and path end up in the request line and the Host field: a line
  // break or a NUL in them would end the line early and start another one.
  if (host.IsEmpty() || HasLineBreakOrNul(host, host.GetLength()) ||
      HasLineBreakOrNul(path, path.GetLength()) || strchr(host, ' ') != nullptr)
    return false;
  m_url.set(host, path, port, scheme ? scheme : "http");
  m_urlValid = true;
  setHostHeader();
  return true;
}

void CHttpRequest::setURLObject(const CURL& url) {
  m_url = url;
  m_urlValid = !url.getHost().IsEmpty();
  if (m_urlValid) setHostHeader();
}

void CHttpRequest::emptyBody() {
  m_bodyLength = 0;
  if (m_body) m_body.get()[0] = '\0';
}

bool CHttpRequest::reserveBody(size_t length) {
  if (length > static_cast<size_t>(httplimits::kMaxRequestBody)) return false;
  size_t need = length + 1;
  if (need <= static_cast<size_t>(m_bodyCapacity)) return true;
  size_t capacity = (1 + need / httplimits::kRequestBodyStep) * httplimits::kRequestBodyStep;
  char* grown = static_cast<char*>(std::realloc(m_body.get(), capacity));
  if (grown == nullptr) return false;
  static_cast<void>(m_body.release());  // realloc has already freed or kept the old block
  m_body.reset(grown);
  m_bodyCapacity = static_cast<int>(capacity);
  return true;
}

bool CHttpRequest::appendBody(const char* data, size_t length) {
  size_t total = static_cast<size_t>(m_bodyLength) + length;
  if (!reserveBody(total)) return false;
  std::memcpy(m_body.get() + m_bodyLength, data, length);
  m_bodyLength = static_cast<int>(total);
  m_body.get()[m_bodyLength] = '\0';
  return true;
}

bool CHttpRequest::setContentType(const char* type) {
  if (type == nullptr || *type == '\0' || StrNICmp(type, "application/x-www-form-urlencoded", 34) == 0) {
    m_multipart = false;
  } else if (StrNICmp(type, "multipart/form-data", 20) == 0) {
    m_multipart = true;
  } else {
    return false;
  }
  emptyBody();
  return true;
}

bool CHttpRequest::setPostData(const void* data, int length) {
  if (data == nullptr || length < 1) return false;
  setContentType(nullptr);
  if (!appendBody(static_cast<const char*>(data), static_cast<size_t>(length))) return false;
  m_method = "POST";
  return setHeader("Content-Length", m_bodyLength);
}

bool CHttpRequest::addPostField(const char* name, const char* value, int length, int encoding) {
  if (name == nullptr || value == nullptr) return false;
  if (length < 0) length = static_cast<int>(strlen(value));
  CByteString part;
  if (!m_multipart) {
    if (m_bodyLength > 0) part += '&';
    part += name;
    part += '=';
    if (encoding == ENC_URL) {
      int n = UrlEncode(value, length, nullptr);
      CByteString encoded;
      UrlEncode(value, length, encoded.GetBuffer(n));
      encoded.ReleaseBuffer(n);
      part += encoded;
    } else {
      part.Append(value, length);
    }
    if (!appendBody(part, static_cast<size_t>(part.GetLength()))) return false;
    setHeader("Content-Type", "application/x-www-form-urlencoded");
  } else {
    const size_t closeLen = sizeof kCloseDelimiter - 1;
    if (m_bodyLength > 0) {
      if (static_cast<size_t>(m_bodyLength) < closeLen ||
          std::memcmp(m_body.get() + m_bodyLength - closeLen, kCloseDelimiter, closeLen) != 0)
        return false;
      m_bodyLength -= static_cast<int>(closeLen);
      m_body.get()[m_bodyLength] = '\0';
    }
    if (encoding == ENC_BASE64 && IsPrintable7Bit(value, length)) encoding = ENC_AS_IS;
    part.Format("%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n", kDelimiter, name);
    if (encoding != ENC_AS_IS)
      part.AppendFormat("Content-transfer-encoding: %s\r\n",
                        encoding == ENC_BASE64 ? "base64" : encoding == ENC_7BIT ? "7bit" : "8bit");
    part += "\r\n";
    if (encoding == ENC_BASE64) {
      CBufferBase64 source;
      source.SetBuffer(value, length);
      char line[76];
      for (int n; (n = source.EncodeLine(line, sizeof line)) > 0;) {
        part.Append(line, n);
        part += "\r\n";
      }
    } else {
      part.Append(value, length);
    }
    part.AppendFormat("\r\n%s--\r\n", kDelimiter);
    if (!appendBody(part, static_cast<size_t>(part.GetLength()))) return false;
    CByteString type;
    type.Format("multipart/form-data; boundary=%s", kBoundary);
    setHeader("Content-Type", type);
  }
  if (m_bodyLength == 0) return false;
  m_method = "POST";
  return setHeader("Content-Length", m_bodyLength);
}

namespace {
// scheme://host:port of url: a Location path keeps the scheme it was sent under.
CByteString RelativeBase(const CURL& url) {
  CByteString base = url.getScheme() + "://" + CURL::AuthorityHost(url.getHost());
  base.AppendFormat(":%d", url.getPort());
  return base;
}
}  // namespace

bool CHttpRequest::redirectTo(const char* location, bool keepMethod) {
  if (location == nullptr || *location == '\0') return false;
  CURL next;
  if (location[0] != '/') {
    if (!next.parse(location, true)) return false;
  } else if (!next.parse(RelativeBase(m_url) + location, true)) {
    return false;
  }
  if (next.getHost().IsEmpty()) return false;
  if (!keepMethod) {
    setContentType(nullptr);
    m_method = "GET";
    removeHeader("Content-Length");
    removeHeader("Content-Type");
  }
  m_url = next;
  m_urlValid = true;
  setHostHeader();
  return true;
}

CByteString CHttpRequest::toText() const {
  CByteString out;
  if (!m_urlValid || headerCount() == 0) return out;
  out.Format("%s %s HTTP/%s\r\n", m_method.GetString(),
             m_viaProxy ? m_url.getURL().GetString() : m_url.getRequestURI().GetString(), m_version.GetString());
  out += headersText();
  out += "\r\n";
  return out;
}

CByteString CHttpRequest::toConnectText() const {
  CByteString out;
  if (!m_urlValid) return out;
  if (m_viaProxy)
    out.Format("CONNECT %s:%d HTTP/1.0\r\n", CURL::AuthorityHost(m_url.getHost()).GetString(), m_url.getPort());
  else
    out.Format("GET %s%s HTTP/1.0\r\n", m_url.getPath().GetString(), m_url.getFile().GetString());
  CByteString v;
  if (getHeader("User-Agent", v)) out.AppendFormat("User-Agent: %s\r\n", v.GetString());
  if (getHeader("Host", v)) out.AppendFormat("Host: %s\r\n", v.GetString());
  out += "Content-Length: 0\r\n";
  if (getHeader("Proxy-Connection", v)) out.AppendFormat("Proxy-Connection: %s\r\n", v.GetString());
  int i = find("Proxy-Authorization");
  if (i >= 0) out.AppendFormat("%s: %s\r\n", headerName(i).GetString(), headerValue(i).GetString());
  if (getHeader("Pragma", v)) out.AppendFormat("Pragma: %s\r\n", v.GetString());
  out += "\r\n";
  return out;
}

bool CHttpRequest::setSecretHeader(const char* name, const char* value) {
  if (!setHeader(name, value)) return false;
  m_secretHeaders.Add(name);
  return true;
}

CByteString CHttpRequest::maskedText(const CByteString& text) const {
  CByteString out(text);
  if (!m_tracedTarget.IsEmpty()) {
    // The request line's target: between the first blank and the " HTTP/" after it.
    const int space = out.Find(' ');
    const int version = out.Find(" HTTP/");
    if (space > 0 && version > space)
      out = out.Left(space + 1) + m_tracedTarget + out.Mid(version);
  }
  CByteStringArray names;
  names.Add("Authorization");
  names.Add("Proxy-Authorization");
  for (int k = 0; k < m_secretHeaders.GetSize(); ++k) names.Add(m_secretHeaders[k]);
  for (int k = 0; k < names.GetSize(); ++k) {
    const char* name = names[k];
    int i = find(name);
    if (i < 0) continue;
    const CByteString& value = headerValue(i);
    int space = value.Find(' ');
    CByteString masked = (space > 0 ? value.Left(space + 1) : CByteString()) + "********";
    CByteString line = headerName(i) + ": " + value + "\r\n";
    out.Replace(line, headerName(i) + ": " + masked + "\r\n");
  }
  return out;
}

bool CHttpRequest::writeToSocket(OrvSocket* socket) const {
  static const char kLabel[] = "CHttpRequest::writeToSocket";
  if (!m_urlValid || socket == nullptr) return false;
  CByteString head = toText();
  if (DebugTraceLevel() >= ORV_TRACE_INFO)
    DebugTrace(ORV_TRACE_INFO, kLabel, "Writing request \n%s-----Headers End-------------------\n",
               maskedText(head).GetString());
  const bool withBody = m_method != "GET" && m_bodyLength > 0;
  if (withBody) {
    if (m_bodySecret)
      DebugTrace(ORV_TRACE_INFO, kLabel, "(%d bytes holding credentials, not shown)\n----- POST DATA END --------------\n",
                 m_bodyLength);
    else
      DebugTrace(ORV_TRACE_INFO, kLabel, "%s\n----- POST DATA END --------------\n", body());
  }
  // Head and body whole, in one gather write: a small request leaves in one segment
  // instead of two (a short send would leave a request cut in two on the wire).
  const OrvSocket::Piece pieces[] = {{head.GetString(), head.GetLength()}, {body(), withBody ? m_bodyLength : 0}};
  const int total = head.GetLength() + pieces[1].length;
  if (socket->sendPieces(pieces, withBody ? 2 : 1, 0) != total) {
    DebugTrace(ORV_TRACE_ERROR, kLabel, "Failed to write the request, code=%d!\n", socket->LastError());
    return false;
  }
  return true;
}

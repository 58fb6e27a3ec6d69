// CWebChannelImpl: argument checks, the request, the exchange and the result codes.
#include "source/notify/web/WebChannelImpl.hpp"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>

#include "frame/DebugTrace.hpp"
#include "source/util/http/HttpConn.hpp"
#include "source/util/http/HttpRequest.hpp"
#include "source/util/http/HttpResponse.hpp"
#include "source/util/http/RetryAfter.hpp"
#include "source/util/net/OrvSocket.hpp"
#include "source/util/net/ProxySettings.hpp"

namespace {

// Codes from the connection are reported as kFamily + c, and HTTP statuses as kStatusBase -
// status, so callers can tell the two kinds apart.
const int kFamily = ORVNOTIFY_FAMILY_WEB;
const int kStatusBase = ORVNOTIFY_WEB_STATUS_BASE;

// One of the caller's "Name: value" lines (separated by CR LF) names User-Agent.
bool HasUserAgentLine(const char* headers) {
  static const char kName[] = "User-Agent";
  for (const char* line = headers; *line != '\0';) {
    while (*line == ' ' || *line == '\t') ++line;
    // Stops at the colon, at a CR or at the end of the text, so a line without a colon cannot
    // borrow one from the next line.
    size_t n = strcspn(line, ":\r");
    size_t name = n;
    while (name > 0 && (line[name - 1] == ' ' || line[name - 1] == '\t')) --name;
    // The length must match as well as the letters. "user-agent : x" is trimmed to 10 characters
    // and matches, while "User-Agent-Extra: x" has 16 and does not. sizeof counts the closing NUL,
    // hence the minus 1.
    if (line[n] == ':' && name == sizeof kName - 1 && strncasecmp(line, kName, name) == 0) return true;
    const char* next = strstr(line, "\r\n");
    if (next == nullptr) break;
    line = next + 2;
  }
  return false;
}

// For optional text, where null passes. Sized below is for required text and refuses null.
bool FitsOrNull(const char* text, size_t limit) { return text == nullptr || strlen(text) <= limit; }
bool Sized(const char* text, size_t low, size_t high) {
  if (text == nullptr) return false;
  size_t n = strlen(text);
  return n >= low && n <= high;
}

}  // namespace

CWebChannelImpl::CWebChannelImpl(CBaseSender* sender, const char* host, unsigned short port, const char* user,
                                 const char* password)
    : CBaseChannel(sender), m_host(host), m_port(port) {
  if (!Sized(host, 1, kMaxHost)) m_host.Empty();
  if (!FitsOrNull(user, kMaxCredential) || !FitsOrNull(password, kMaxCredential)) {
    m_credentialsValid = false;
    return;
  }
  m_user = user;
  m_user.TrimRight(" \r\n\t");
  m_user.TrimLeft(" \r\n\t");
  m_user.MakeLower();
  m_password.assign(password);
}

// Zero and negative values select the default. Very large ones are kept, and send caps them when
// it converts to milliseconds.
void CWebChannelImpl::SetTimeout(int seconds) { m_timeout = seconds > 0 ? seconds : kDefaultTimeoutSeconds; }

int CWebChannelImpl::SetProxy(int type, const char* host, unsigned short port, const char* user,
                              const char* password) {
  m_proxyType = type;
  if (type == PROXY_NONE) {
    m_proxyValid = true;
    return 1;
  }
  bool ok = Sized(host, 1, kMaxHost);
  if (ok && (type == PROXY_SOCKS5 || type == PROXY_HTTP))
    ok = FitsOrNull(user, kMaxCredential) && FitsOrNull(password, kMaxCredential);
  m_proxyValid = ok;
  if (!ok) return 0;
  m_proxyHost = host;
  m_proxyPort = port;
  m_proxyUser = user;
  m_proxyPassword.assign(password);
  return 1;
}

int CWebChannelImpl::SendWebNotify(int method, const char* path, const char* headers, const char* data,
                                   unsigned int length, char* buffer, int* bufferLength) {
  m_httpStatus = 0;
  m_lastResult = send(method, path, headers, data, length, buffer, bufferLength);
  return m_lastResult == 0 || m_lastResult == ORV_WEB_BODY_CUT ? 1 : 0;
}

int CWebChannelImpl::send(int method, const char* path, const char* headers, const char* data, unsigned int length,
                          char* buffer, int* bufferLength) {
  const char* label = "CWebChannelImpl::SendWebNotify";
  if (m_host.IsEmpty() || !m_credentialsValid) return ORV_WEB_BAD_HOST;
  if (!m_proxyValid) return ORV_WEB_BAD_PROXY;
  if (!FitsOrNull(path, kMaxPath) || !FitsOrNull(headers, kMaxHeaders)) return ORV_WEB_BAD_REQUEST;

  // The channel's time-out bounds the whole notification: connection, proxy set-up,
  // the request, the response, redirects and authentication rounds.
  const int timeoutMs = m_timeout > INT_MAX / 1000 ? INT_MAX : m_timeout * 1000;
  // A connection lent by the caller stays open for its next request to the same origin
  // (HTTP/1.1 persistent connections, RFC 9112 9.3); else one for this request alone.
  std::unique_ptr<CHttpConn> own;
  if (m_connection == nullptr) own = std::make_unique<CHttpConn>();
  CHttpConn& conn = m_connection != nullptr ? *m_connection : *own;
  conn.setTimeout(timeoutMs);
  conn.setDeadline(Deadline::In(timeoutMs));
  conn.setRetries(3);
  net::ProxySettings proxy;
  proxy.type = m_proxyType;
  proxy.host = m_proxyHost.GetString();
  proxy.port = m_proxyPort;
  if (m_proxyType == PROXY_SOCKS5 || m_proxyType == PROXY_HTTP) {
    proxy.user = m_proxyUser.GetString();
    proxy.password = m_proxyPassword;
  }
  conn.setProxy(proxy);
  conn.setServerCredentials(m_user, m_password.c_str());

  CHttpRequest request;
  request.setHeader("Pragma", "No-cache");
  if (method == WEB_METHOD_GET)
    request.setMethod("GET");
  else if (method == WEB_METHOD_POST)
    request.setMethod("POST");
  else
    return ORV_WEB_BAD_METHOD;
  request.setViaProxy(m_proxyType == PROXY_HTTP);
  // A CR, LF or NUL in host or path would split the request line: refused.
  if (!request.setURL(m_host, CByteString(path ? path : ""), m_port, m_tls ? "https" : "http")) {
    DebugTrace(ORV_TRACE_ERROR, label, "Host or path refused\n");
    return m_host.Find('\r') >= 0 || m_host.Find('\n') >= 0 ? ORV_WEB_BAD_HOST : ORV_WEB_BAD_REQUEST;
  }
  // RFC 9110 10.1.5: User-Agent is one field, not a list; the caller's own takes the
  // place of the default instead of going out as a second one.
  if (headers != nullptr && HasUserAgentLine(headers)) request.removeHeader("User-Agent");
  if (headers != nullptr && *headers != '\0' && !request.parseHeaders(headers)) {
    DebugTrace(ORV_TRACE_ERROR, label, "Extra header lines refused\n");
    return ORV_WEB_BAD_REQUEST;
  }
  if (method == WEB_METHOD_POST && data != nullptr) {
    if (length > static_cast<unsigned>(INT_MAX) || !request.setPostData(data, static_cast<int>(length)))
      return ORV_WEB_BAD_REQUEST;
  }

  CHttpResponse response;
  int c = conn.sendRequest(request, response);
  if (c != 0 || !response.isComplete()) return kFamily + c;
  int status = response.getStatus();
  if (status < 1) return ORV_WEB_NO_STATUS;
  m_httpStatus = status;
  CByteString retryAfter;
  m_retryAfterMs = 0;
  // RFC 9110 10.2.3: how long a client should wait after 503 (and 429, RFC 6585 4).
  if ((status == 429 || status == 503) && response.getHeader("Retry-After", retryAfter))
    m_retryAfterMs = std::max(0LL, http::RetryAfterSeconds(retryAfter.GetString(), std::time(nullptr))) * 1000;
  int result = 0;
  const char* body = nullptr;
  int bodyLength = 0;
  if (response.getBody(body, bodyLength)) {
    if (buffer != nullptr && bufferLength != nullptr && *bufferLength > 0) {
      int n = bodyLength;
      if (n > *bufferLength - 1) {
        n = *bufferLength - 1;
        result = ORV_WEB_BODY_CUT;
      } else {
        *bufferLength = bodyLength;
      }
      memcpy(buffer, body, static_cast<size_t>(n));
      buffer[n] = '\0';
    } else {
      result = ORV_WEB_BODY_CUT;
    }
  } else if (buffer != nullptr && bufferLength != nullptr && *bufferLength > 0) {
    buffer[0] = '\0';
    *bufferLength = 0;
  }
  if (status < 200 || status > 206) return kStatusBase - status;
  return result;
}

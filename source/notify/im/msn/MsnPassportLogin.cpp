#include "source/notify/im/msn/MsnPassportLogin.hpp"

#include <openssl/crypto.h>

#include "frame/DebugTrace.hpp"
#include "orvnotify/orvnotify_im.h"
#include "source/notify/im/msn/MsnPassport.hpp"
#include "source/util/http/HttpRequest.hpp"
#include "source/util/http/HttpResponse.hpp"
#include "source/util/http/HttpURL.hpp"
#include "source/util/http/HttpConn.hpp"
#include "source/util/net/Deadline.hpp"
#include "source/util/net/OrvSocket.hpp"

namespace msn {
namespace {

const char kLabel[] = "CIMSenderMSN::_getPassport";

void Configure(CHttpConn& conn, const net::ProxySettings& proxy, const Deadline& deadline) {
  conn.setTimeout(deadline.Cap(0));  // what is left of the call: the deadline is the bound
  // One deadline for the whole login (proxy, handshake, each read and write) and the
  // redirect that may follow.
  conn.setDeadline(deadline);
  conn.setRetries(0);
  conn.setCookies(false);
  conn.setFollowRedirects(false);
  conn.setProxy(proxy);
}

// The instant-message code for what the HTTP client answered: a refused certificate or
// failed handshake is the TLS failure, a refused login (401 without a challenge we
// answer) the refusal, anything else the failed Passport request.
int PassportCode(int connResult) {
  switch (connResult) {
    case CHttpConn::CONN_TLS_FAILED:
      return ORV_IM_TLS_FAILED;
    case CHttpConn::CONN_SERVER_AUTH:
      return ORV_IM_REFUSED;
    default:
      return ORV_IM_PASSPORT_FAILED;
  }
}

// One request; 0 ticket, 1 redirect (url replaced), or a code.
int Exchange(CHttpConn& conn, std::string& url, const std::string& authorization, std::string& ticket) {
  CHttpRequest request;
  if (!request.setURL(url.c_str()) || !request.setMethod("GET")) return ORV_IM_UNEXPECTED;
  request.setHeader("Authorization", authorization.c_str());
  request.setHeader("User-Agent", "MSMSGS");
  request.setHeader("Pragma", "no-cache");
  request.setViaProxy(conn.isHttpProxy());
  DebugTrace(ORV_TRACE_DETAIL, kLabel, "Connect to=%s\n\n", url.c_str());

  CHttpResponse response;
  int r = conn.handleRequest(request, response);
  request.removeHeader("Authorization");
  if (r != 0) {
    DebugTrace(ORV_TRACE_DETAIL, kLabel, "return code=%d\n\n", r);
    return PassportCode(r);
  }
  if (!response.isComplete()) return ORV_IM_PASSPORT_FAILED;
  int status = response.getStatus();
  if (status != 200 && status != 302) {
    DebugTrace(ORV_TRACE_ERROR, kLabel, "Failed to pass server authentication\n\n");
    return ORV_IM_REFUSED;
  }
  CByteString info;
  char daStatus = 0;
  if (!response.getHeader("Authentication-Info", info) || !PassportStatus(info.GetString(), daStatus)) {
    DebugTrace(ORV_TRACE_ERROR, kLabel, "Authentication server response unrecognized\n");
    return ORV_IM_UNEXPECTED;
  }
  DebugTrace(ORV_TRACE_DETAIL, kLabel, "Return status='%c'\n\n", daStatus);
  if (status == 302) {
    CByteString location;
    CURL target;
    if (!response.getHeader("Location", location) || !target.parse(location.GetString(), true) ||
        target.getScheme() != "https") {
      DebugTrace(ORV_TRACE_ERROR, kLabel, "Authentication server redirects elsewhere than https\n");
      return ORV_IM_UNEXPECTED;
    }
    url = location.GetString();
    DebugTrace(ORV_TRACE_DETAIL, kLabel, "Redirect to=%s\n\n", url.c_str());
    return 1;
  }
  bool found = ExtractTicket(info.GetString(), ticket);
  OPENSSL_cleanse(info.GetBuffer(0), static_cast<size_t>(info.GetLength()));
  return found ? 0 : ORV_IM_REFUSED;
}

}  // namespace

int PassportLogin(const std::string& passportHost, const std::string& authorization, const net::ProxySettings& proxy,
                  const Deadline& deadline, std::string& ticket) {
  // Each request on a connection of its own, as the Passport servers expect.
  auto exchange = [&](std::string& url) {
    CHttpConn conn;
    Configure(conn, proxy, deadline);
    return Exchange(conn, url, authorization, ticket);
  };
  std::string url = "https://" + passportHost + "/login2.srf";
  int r = exchange(url);
  if (r == 1) {
    r = exchange(url);
    if (r == 1) {
      DebugTrace(ORV_TRACE_ERROR, kLabel, "Authentication server redirects a second time\n");
      r = ORV_IM_REFUSED;
    }
  }
  return r;
}

}  // namespace msn

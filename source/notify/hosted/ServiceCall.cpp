#include "source/notify/hosted/ServiceCall.hpp"

#include <chrono>
#include <climits>
#include <ctime>
#include <thread>
#include <vector>

#include "frame/DebugTrace.hpp"
#include "orvnotify/orvnotify.h"
#include "orvnotify/orvnotify_web.h"
#include "source/notify/hosted/AnswerReader.hpp"
#include "source/util/http/HttpConn.hpp"
#include "source/util/http/HttpRequest.hpp"
#include "source/util/http/HttpResponse.hpp"

namespace hosted {

namespace {

const char kLabel[] = "hosted::Deliver";

// Where the caller's budget cannot cover the wait and one more exchange, the wait is not
// worth starting.
bool WaitFits(long long waitS, const Deadline& deadline) {
  return waitS >= 0 && waitS < INT_MAX / 1000 && waitS * 1000 < deadline.LeftMs();
}

int BuildRequest(const HttpCall& call, CHttpRequest* request, std::string* error) {
  if (!request->setURL(call.url.c_str()) || !request->isValid()) {
    *error = "the service URL cannot be used: " + (call.tracedUrl.empty() ? call.url : call.tracedUrl);
    return ORV_WEB_BAD_DESTINATION;
  }
  if (!call.body.empty() && (call.body.size() > INT_MAX ||
                             !request->setPostData(call.body.data(), static_cast<int>(call.body.size())))) {
    *error = "the request body was refused";
    return ORV_WEB_BAD_REQUEST;
  }
  request->setMethod(call.method.c_str());
  request->setHeader("User-Agent", "orvnotify/" ORVNOTIFY_VERSION_FULL);
  if (call.body.empty() && call.method != "GET") request->setHeader("Content-Length", 0);
  if (!call.contentType.empty()) request->setHeader("Content-Type", call.contentType.c_str());
  request->setBodySecret(call.bodySecret);
  if (!call.tracedUrl.empty()) {
    CURL traced;
    if (traced.parse(call.tracedUrl.c_str(), true)) request->setTracedTarget(traced.getRequestURI());
  }
  for (const HttpHeaderLine& line : call.headers) {
    const bool ok = line.secret ? request->setSecretHeader(line.name.c_str(), line.value.c_str())
                                : request->setHeader(line.name.c_str(), line.value.c_str());
    if (!ok) {
      *error = "the header " + line.name + " was refused";
      return ORV_WEB_BAD_REQUEST;
    }
  }
  return 0;
}

// One request with its retries (a rate-limit wait, fresh credentials): 0 when the
// service took it, else the failure in *result.
int SendOne(const HostedService& service, CHttpConn& conn, HttpCall& call, const Deadline& deadline,
            DeliveryResult* result) {
  bool renew = false;
  bool renewed = false;
  bool waited = false;
  for (;;) {
    std::string error;
    int code = service.Prepare(&call, renew, deadline, &error);
    CHttpRequest request;
    if (code == 0) code = BuildRequest(call, &request, &error);
    if (code != 0) {
      result->text = error;
      return result->code = code;
    }
    CHttpResponse response;
    ++result->attempts;
    int c = conn.sendRequest(request, response);
    // Without credentials of ours a 401 is the service's answer, read like any other.
    if (c == CHttpConn::CONN_SERVER_AUTH && response.isComplete() && response.getStatus() == 401) c = 0;
    if (c != 0 || !response.isComplete()) {
      result->code = c != 0 ? ORVNOTIFY_FAMILY_WEB + c : ORV_WEB_NO_EXCHANGE;
      result->text = ORVNotifyResultText(result->code);
      return result->code;
    }
    result->status = response.getStatus();
    const char* data = nullptr;
    int length = 0;
    std::string body;
    if (response.getBody(data, length)) body.assign(data, static_cast<size_t>(length));
    CByteString retryAfter;
    response.getHeader("Retry-After", retryAfter);
    const AnswerVerdict verdict =
        ReadAnswer(service.Rules(), result->status, body, retryAfter.GetString(), std::time(nullptr));
    if (verdict.delivered) return 0;
    // Credentials from a cache may have been revoked: fresh ones, once.
    renew = result->status == 401 && !renewed && service.RenewsCredentials();
    if (renew) {
      renewed = true;
      continue;
    }
    const bool limited = result->status == 429 || (result->status == 503 && verdict.retryAfterS >= 0);
    if (limited && !waited && WaitFits(verdict.retryAfterS, deadline)) {
      waited = true;
      DebugTrace(ORV_TRACE_INFO, kLabel, "HTTP %d: waiting %lld s as asked, then once more\n", result->status,
                 verdict.retryAfterS);
      std::this_thread::sleep_for(std::chrono::seconds(verdict.retryAfterS));
      continue;
    }
    result->text = verdict.error;
    if (limited) {
      result->code = ORV_WEB_RATE_LIMITED;
      result->retryAfterS = verdict.retryAfterS;
    } else if (result->status >= 200 && result->status <= 299) {
      result->code = ORV_WEB_SERVICE_ERROR;
    } else {
      result->code = ORVNOTIFY_WEB_STATUS_BASE - result->status;
    }
    DebugTrace(ORV_TRACE_ERROR, kLabel, "HTTP %d: %s\n", result->status, result->text.c_str());
    return result->code;
  }
}

// A refusal of one recipient (an unknown chat) leaves the others to try; a rate limit or
// a broken connection holds for all of them.
bool EndsTheDelivery(int code) {
  const bool refused = code == ORV_WEB_SERVICE_ERROR ||
                       (code <= ORVNOTIFY_WEB_STATUS_BASE && code > ORVNOTIFY_WEB_STATUS_BASE - 1000 &&
                        code != ORVNOTIFY_WEB_STATUS_BASE - 429);
  return !refused;
}

}  // namespace

int Deliver(const HostedService& service, const Notification& notification, DeliveryResult* result) {
  *result = DeliveryResult();
  std::vector<HttpCall> calls;
  int code = service.Build(notification, &calls);
  if (code != 0) {
    result->code = code;
    result->text = "the request could not be built";
    return code;
  }
  const TransportSettings& transport = service.Transport();
  const int budgetMs = transport.timeoutS > INT_MAX / 1000 ? INT_MAX : transport.timeoutS * 1000;
  const Deadline deadline = Deadline::In(budgetMs);
  CHttpConn conn;
  // The destination's trust store and client certificate for every TLS session of this
  // delivery.
  net::TlsSettings tls;
  tls.cacert = transport.cacert;
  tls.cert = transport.cert;
  tls.key = transport.key;
  conn.setTls(tls);
  conn.setProxy(transport.proxy);
  conn.setTimeout(budgetMs);
  conn.setDeadline(deadline);
  conn.setRetries(1);
  conn.setCookies(false);
  // A redirect is the service's failure, not a place to send tokens and signatures to
  // (Standard Webhooks: "3xx: Failure"; the services document none).
  conn.setFollowRedirects(false);
  DeliveryResult first;
  for (HttpCall& call : calls) {
    DeliveryResult one;
    code = SendOne(service, conn, call, deadline, &one);
    result->attempts += one.attempts;
    result->status = one.status;
    if (code == 0) {
      ++result->delivered;
      continue;
    }
    if (first.code == 0) first = one;
    if (EndsTheDelivery(code)) break;
  }
  if (first.code == 0) return 0;
  const int attempts = result->attempts;
  const int delivered = result->delivered;
  *result = first;
  result->attempts = attempts;
  result->delivered = delivered;
  return result->code;
}

}  // namespace hosted

// Form posts to OAuth2 endpoints over CHttpConn.
#include "source/util/oauth/OAuthEndpointCall.hpp"

#include <openssl/crypto.h>

#include "frame/DebugTrace.hpp"
#include "source/util/http/HttpConn.hpp"
#include "source/util/http/HttpRequest.hpp"
#include "source/util/http/HttpResponse.hpp"
#include "source/util/text/Base64.hpp"
#include "source/util/text/TextHelpers.hpp"

namespace oauth {
namespace {

const char kLabel[] = "oauth::PostForm";

std::string FormEncoded(const std::string& text) {
  std::string out(static_cast<size_t>(UrlEncode(text.data(), static_cast<int>(text.size()), nullptr)), '\0');
  if (!out.empty()) UrlEncode(text.data(), static_cast<int>(text.size()), &out[0]);
  return out;
}

void Wipe(std::string* secret) {
  if (!secret->empty()) OPENSSL_cleanse(&(*secret)[0], secret->size());
  secret->clear();
}

Status TransportFailure(int code, const std::string& url, Failure* failure) {
  failure->transportCode = code;
  switch (code) {
    case CHttpConn::CONN_TIMEOUT:
      failure->status = Status::kTimeout;
      failure->text = "the endpoint " + url + " did not answer in time";
      break;
    case CHttpConn::CONN_TLS_FAILED:
      failure->status = Status::kTlsFailed;
      failure->text = "TLS with the endpoint " + url + " failed or its certificate was refused";
      break;
    case CHttpConn::CONN_NO_EXCHANGE:
      failure->status = Status::kBadReply;
      failure->text = "the endpoint " + url + " closed the connection without an answer";
      break;
    default:
      failure->status = Status::kUnreachable;
      failure->text = "cannot connect to the endpoint " + url;
      break;
  }
  return failure->status;
}

}  // namespace

Status PostForm(const Client& client, const std::string& url, const Form& form, const Deadline& deadline,
                int* httpStatus, std::string* body, Failure* failure) {
  CHttpRequest request;
  if (!request.setURL(url.c_str()) || !request.setMethod("POST")) {
    failure->status = Status::kBadArgument;
    failure->text = "the endpoint URL " + url + " cannot be parsed";
    return failure->status;
  }
  const std::string scheme = request.url().getScheme().GetString();
  if (scheme != "https" && scheme != "http") {
    failure->status = Status::kBadArgument;
    failure->text = "the endpoint URL " + url + " is neither https nor http";
    return failure->status;
  }
  CHttpConn conn;
  conn.setTimeout(client.timeoutMs);
  conn.setDeadline(deadline);
  conn.setRetries(0);  // a grant is not idempotent: a rotated refresh token would be lost
  conn.setCookies(false);
  conn.setKeepAlive(false);
  // A redirect would carry the credentials elsewhere (RFC 6749 3.2 defines none).
  conn.setFollowRedirects(false);
  conn.useProxy(client.proxy.type, client.proxy.host.c_str(), client.proxy.port, client.proxy.user.c_str(),
                client.proxy.password.c_str());
  request.setViaProxy(conn.isHttpProxy());
  request.setHeader("Accept", "application/json");
  request.setHeader("User-Agent", "ORVNotify/" ORVNOTIFY_VERSION_FULL);
  std::string authorization;
  Form fields = form;
  if (!client.clientSecret.empty()) {
    authorization = "Basic " + Base64Of(FormEncoded(client.clientId) + ":" + FormEncoded(client.clientSecret));
    request.setHeader("Authorization", authorization.c_str());
  } else if (!client.clientId.empty()) {
    fields.emplace_back("client_id", client.clientId);
  }
  std::string encoded;
  for (const auto& field : fields) {
    if (!encoded.empty()) encoded += '&';
    encoded += FormEncoded(field.first) + "=" + FormEncoded(field.second);
  }
  request.setPostData(encoded.data(), static_cast<int>(encoded.size()));
  request.setHeader("Content-Type", "application/x-www-form-urlencoded");
  request.setBodySecret(true);
  Wipe(&encoded);
  DebugTrace(ORV_TRACE_DETAIL, kLabel, "POST %s\n", url.c_str());

  CHttpResponse response;
  response.setBodySecret(true);
  const int code = conn.sendRequest(request, response);
  request.removeHeader("Authorization");
  Wipe(&authorization);
  // A 401 (invalid_client) ends the exchange as CONN_SERVER_AUTH with the answer read.
  if ((code != 0 && code != CHttpConn::CONN_SERVER_AUTH) || !response.isComplete())
    return TransportFailure(code != 0 ? code : CHttpConn::CONN_NO_EXCHANGE, url, failure);
  const char* data = nullptr;
  int length = 0;
  body->clear();
  if (response.getBody(data, length)) body->assign(data, static_cast<size_t>(length));
  *httpStatus = response.getStatus();
  return Status::kOk;
}

Status RequestToken(const Client& client, const Form& form, const Deadline& deadline, TokenReply* reply,
                    Failure* failure) {
  int status = 0;
  std::string body;
  if (Status s = PostForm(client, client.tokenUrl, form, deadline, &status, &body, failure); s != Status::kOk)
    return s;
  *reply = TokenReply();
  const bool parsed = ParseTokenReply(body, reply);
  Wipe(&body);
  if (parsed && !reply->error.empty()) {
    failure->status = Status::kRefused;
    failure->text = "the token endpoint refused: " + ErrorText(*reply);
    return failure->status;
  }
  if (status < 200 || status > 299) {
    failure->status = Status::kRefused;
    failure->text = "the token endpoint answered HTTP " + std::to_string(status);
    return failure->status;
  }
  if (!parsed || reply->accessToken.empty()) {
    failure->status = Status::kBadReply;
    failure->text = "the token endpoint's answer holds no access_token";
    return failure->status;
  }
  return Status::kOk;
}

}  // namespace oauth

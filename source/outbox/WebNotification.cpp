// The web channel as data: one GET (or POST, when "post" or "post-file" is given)
// through WebNotify. The HTTP status of a refusal travels back for the retry judgement.
#include <fstream>
#include <iterator>
#include <vector>

#include "orvnotify/orvnotify_web.h"
#include "source/notify/web/WebFactory.hpp"
#include "source/outbox/DeliverySessions.hpp"
#include "source/outbox/Notification.hpp"

namespace {

// Deliver reads these keys by name, so a new key needs a row here and a read there. The password
// keys are the exception: Deliver asks Secret for the stem, "password" or "proxy-password".
const NotificationField kFields[] = {
    {"host", NotificationField::kText, true, 256, nullptr},
    {"port", NotificationField::kNumber, false, 65535, nullptr},
    {"path", NotificationField::kText, true, 0, nullptr},
    {"post", NotificationField::kText, false, 0, nullptr},
    {"post-file", NotificationField::kText, false, 0, nullptr},
    {"header", NotificationField::kList, false, 0, nullptr},
    {"user", NotificationField::kText, false, 0, nullptr},
    {"password-file", NotificationField::kText, false, 0, nullptr},
    {"password-env", NotificationField::kText, false, 0, nullptr},
    {"proxy", NotificationField::kChoice, false, 0, "socks4|socks5|http"},
    {"proxy-host", NotificationField::kText, false, 256, nullptr},
    {"proxy-port", NotificationField::kNumber, false, 65535, nullptr},
    {"proxy-user", NotificationField::kText, false, 0, nullptr},
    {"proxy-password-file", NotificationField::kText, false, 0, nullptr},
    {"proxy-password-env", NotificationField::kText, false, 0, nullptr},
    {"timeout", NotificationField::kNumber, false, 86400, nullptr},
};

// The answer's body is not kept; a body cut to this buffer is still a delivery.
const int kBodyBuffer = 4096;

// The names must match the choices in the "proxy" row of kFields. Any other text, the empty one
// included, means no proxy.
int ProxyType(const std::string& name) {
  if (name == "socks4") return PROXY_SOCKS4;
  if (name == "socks5") return PROXY_SOCKS5;
  if (name == "http") return PROXY_HTTP;
  return PROXY_NONE;
}

std::string Destination(const CNotification& n) {
  // The default port must stay the same as in Deliver. The path is left out, so all paths of one
  // host and port share a destination.
  return "web:" + n.Text("host") + ":" + std::to_string(n.Number("port", 80));
}

// One origin by one route as one user: what may share a kept-alive connection.
std::string ConnectionKey(const CNotification& n) {
  return "http://" + n.Text("host") + ":" + std::to_string(n.Number("port", 80)) + " via " + n.Text("proxy") + ":" +
         n.Text("proxy-host") + ":" + std::to_string(n.Number("proxy-port", 0)) + ":" + n.Text("proxy-user") +
         " as " + n.Text("user");
}

int Deliver(const CNotification& n, const DeliveryContext& context, DeliveryOutcome* outcome) {
  std::string password, proxyPassword, error;
  if (!n.Secret("password", &password, &error) || !n.Secret("proxy-password", &proxyPassword, &error))
    return outcome->detail = error, ORV_WEB_BAD_REQUEST;
  std::string post = n.Text("post");
  const bool isPost = n.Has("post") || n.Has("post-file");
  if (n.Has("post-file")) {
    std::ifstream in(n.Text("post-file"), std::ios::binary);
    if (!in) return outcome->detail = "cannot read " + n.Text("post-file"), ORV_WEB_BAD_REQUEST;
    post.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string headers;
  for (const std::string& line : n.List("header")) headers += (headers.empty() ? "" : "\r\n") + line;
  const std::string host = n.Text("host"), path = n.Text("path"), proxyHost = n.Text("proxy-host");
  const std::string user = n.Text("user"), proxyUser = n.Text("proxy-user");
  std::vector<char> body(kBodyBuffer, '\0');
  int length = kBodyBuffer;
  int rc = NotifyWebOnce(host.c_str(), static_cast<unsigned short>(n.Number("port", 80)), false,
                         isPost ? WEB_METHOD_POST : WEB_METHOD_GET, path.c_str(), ProxyType(n.Text("proxy")),
                         proxyHost.c_str(), static_cast<unsigned short>(n.Number("proxy-port", 0)),
                         proxyUser.empty() ? nullptr : proxyUser.c_str(), proxyPassword.c_str(),
                         user.empty() ? nullptr : user.c_str(), password.c_str(), body.data(), &length,
                         headers.empty() ? nullptr : headers.c_str(), isPost ? post.data() : nullptr,
                         static_cast<unsigned>(post.size()), static_cast<int>(n.Number("timeout", 0)),
                         &outcome->retryAfterMs,
                         context.sessions != nullptr ? context.sessions->HttpConnection(ConnectionKey(n)) : nullptr);
  if (rc == ORV_WEB_BODY_CUT) rc = 0;
  // -8200000 - n carries the HTTP status n.
  if (rc <= ORVNOTIFY_WEB_STATUS_BASE && rc > ORVNOTIFY_WEB_STATUS_BASE - 1000) outcome->status = ORVNOTIFY_WEB_STATUS_BASE - rc;
  return rc;
}

}  // namespace

const NotificationChannel& WebNotificationChannel() {
  static const NotificationChannel channel = {"web", kFields, sizeof kFields / sizeof kFields[0], Destination, Deliver,
                                              ORV_WEB_BAD_REQUEST};
  return channel;
}

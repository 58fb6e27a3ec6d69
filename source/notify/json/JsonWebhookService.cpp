// JSON webhooks: POST {"title", "body", "severity", "timestamp" (RFC 3339), "source"} or
// the operator's template to the URL as written (its own query kept). With a secret the
// request carries Standard Webhooks signature fields: webhook-id (the notification's id,
// the same on a retry), webhook-timestamp (the attempt's Unix time) and webhook-signature.
// With an OAuth2 client (RFC 6749 4.4, client credentials) the request carries the
// access token as a bearer token (RFC 6750 2.1), from the token cache while it lasts; a
// 401 gets a fresh token once. Any 2xx is success; the error text is the body.
#include "source/notify/json/JsonWebhookService.hpp"

#include <ctime>

#include "orvnotify/orvnotify_web.h"
#include "source/notify/hosted/BodyTemplate.hpp"
#include "source/notify/hosted/ClientCredentials.hpp"
#include "source/notify/hosted/ServiceText.hpp"
#include "source/util/crypto/WebhookSignature.hpp"
#include "source/util/text/Utf8Text.hpp"

namespace hosted {

namespace {

const AnswerRules kRules = {{0, 0, 0}, nullptr, nullptr, {nullptr, nullptr, nullptr}, nullptr, 1.0};

// Options of this service besides the common ones.
constexpr std::initializer_list<const char*> kOptions = {"secret",          "template",  "body_template",
                                                         "oauth_token_url", "client_id", "client_secret",
                                                         "scope"};

class JsonWebhookService : public HostedService {
 public:
  JsonWebhookService() : HostedService(kRules) {}

  int Init(const ServiceURL& url, const ServiceOptions& options, std::string* error) {
    ServiceOptions own;
    std::vector<std::pair<std::string, std::string>> target;
    SplitTargetQuery(url, options, kOptions, &own, &target);
    int code = ReadTransport(url.scheme, own, kOptions, error);
    if (code != 0) return code;
    const std::string origin = HostOrigin(url, "json", own, error);
    if (origin.empty()) return ORV_WEB_BAD_DESTINATION;
    const std::string path = url.PathText();
    m_url = origin + path + QueryText(target);
    if (own.HasSecret("secret")) {
      std::string secret;
      code = own.Secret("secret", &secret, error);
      if (code != 0) return code;
      m_key = webhooks::SigningKey(secret);
      if (m_key.empty()) {
        *error = std::string("secret: a signing key is \"") + webhooks::kSecretPrefix + "\" and base64";
        return ORV_WEB_NO_SECRET;
      }
    }
    const std::string file = own.Get("template"), text = own.Get("body_template");
    code = m_template.Read(own.Has("template") ? &file : nullptr, own.Has("body_template") ? &text : nullptr, error);
    if (code != 0) return code;
    code = ReadGrant(own, error);
    if (code != 0) return code;
    m_masked = MaskedText(url, {});
    return 0;
  }

  int Build(const Notification& notification, std::vector<HttpCall>* calls) const override {
    HttpCall call;
    call.url = m_url;
    if (m_template.Empty()) {
      call.contentType = "application/json";
      call.body = JsonText(Json{{"title", utf8::WellFormed(notification.title)},
                                {"body", utf8::WellFormed(notification.body)},
                                {"severity", SeverityName(notification.severity)},
                                {"timestamp", Rfc3339(notification.timestamp)},
                                {"source", utf8::WellFormed(notification.source)}});
    } else {
      call.contentType = m_template.ContentType();
      call.body = m_template.Render(notification);
    }
    if (!m_key.empty()) call.AddHeader("webhook-id", notification.id);
    calls->push_back(call);
    return 0;
  }

  // Each attempt is signed at its own time (a receiver refuses old time stamps); the id
  // stays, so a receiver drops a repeat.
  int Prepare(HttpCall* call, bool renew, const Deadline& deadline, std::string* error) const override {
    if (m_oauth.Configured()) {
      std::string token;
      if (const int code = m_oauth.Token(renew, deadline, &token, error)) return code;
      call->SetHeader("Authorization", "Bearer " + token, true);
    }
    if (m_key.empty()) return 0;
    std::string id;
    for (const HttpHeaderLine& line : call->headers)
      if (line.name == "webhook-id") id = line.value;
    const long long now = static_cast<long long>(std::time(nullptr));
    call->SetHeader("webhook-timestamp", std::to_string(now));
    call->SetHeader("webhook-signature", webhooks::Signature(m_key, id, now, call->body), true);
    return 0;
  }

  bool RenewsCredentials() const override { return m_oauth.Configured(); }

 private:
  // oauth_token_url with client_id (and client_secret, scope): the client credentials grant.
  int ReadGrant(const ServiceOptions& own, std::string* error) {
    ClientCredentialKeys keys;
    keys.tokenUrl = own.Get("oauth_token_url");
    keys.clientId = own.Get("client_id");
    keys.scope = own.Get("scope");
    keys.secretGiven = own.HasSecret("client_secret");
    // The secret file is read by the grant, when a token is needed (not on every send).
    keys.clientSecretFile = own.Get("client_secret_file");
    if (keys.clientSecretFile.empty() && keys.secretGiven && own.Secret("client_secret", &keys.clientSecret, error) != 0)
      return ORV_WEB_NO_SECRET;
    return m_oauth.Configure(keys, m_transport.timeoutS, m_transport.proxy, error);
  }

  std::string m_key;
  ClientCredentials m_oauth;
  BodyTemplate m_template;
};

}  // namespace

const ServiceMaker MakeJsonWebhookService = MakeService<JsonWebhookService>;

}  // namespace hosted

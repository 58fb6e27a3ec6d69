// JSON webhooks: POST {"title", "body", "severity", "timestamp" (RFC 3339), "source"} or
// the operator's template to the URL as written (its own query kept). With a secret the
// request carries Standard Webhooks signature fields: webhook-id (the notification's id,
// the same on a retry), webhook-timestamp (the attempt's Unix time) and webhook-signature.
// Any 2xx is success; the error text is the body.
#include "source/notify/json/JsonWebhookService.hpp"

#include <ctime>

#include "orvnotify/orvnotify_web.h"
#include "source/notify/hosted/BodyTemplate.hpp"
#include "source/notify/hosted/ServiceText.hpp"
#include "source/util/crypto/WebhookSignature.hpp"
#include "source/util/text/Utf8Text.hpp"

namespace hosted {

namespace {

const AnswerRules kRules = {{0, 0, 0}, nullptr, nullptr, {nullptr, nullptr, nullptr}, nullptr, 1.0};

class JsonWebhookService : public HostedService {
 public:
  JsonWebhookService() : HostedService(kRules) {}

  int Init(const ServiceURL& url, const ServiceOptions& options, std::string* error) {
    ServiceOptions own;
    std::vector<std::pair<std::string, std::string>> target;
    SplitTargetQuery(url, options, {"secret", "template", "body_template"}, &own, &target);
    int code = ReadTransport(url.scheme, own, {"secret", "template", "body_template"}, error);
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
    if (own.Has("template") && own.Has("body_template")) {
      *error = "template and body_template: one or the other";
      return ORV_WEB_BAD_DESTINATION;
    }
    if (own.Has("template")) code = m_template.Load(own.Get("template"), error);
    if (own.Has("body_template")) code = m_template.Parse(own.Get("body_template"), error);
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
      const bool json = m_template.LooksLikeJson();
      call.contentType = json ? "application/json" : "text/plain; charset=utf-8";
      call.body = m_template.Render(notification, json);
    }
    if (!m_key.empty()) call.AddHeader("webhook-id", notification.id);
    calls->push_back(call);
    return 0;
  }

  // Each attempt is signed at its own time (a receiver refuses old time stamps); the id
  // stays, so a receiver drops a repeat.
  int Prepare(HttpCall* call, int, std::string*) const override {
    if (m_key.empty()) return 0;
    std::string id;
    for (const HttpHeaderLine& line : call->headers)
      if (line.name == "webhook-id") id = line.value;
    const long long now = static_cast<long long>(std::time(nullptr));
    call->SetHeader("webhook-timestamp", std::to_string(now));
    call->SetHeader("webhook-signature", webhooks::Signature(m_key, id, now, call->body), true);
    return 0;
  }

 private:
  std::string m_key;
  BodyTemplate m_template;
};

}  // namespace

const ServiceMaker MakeJsonWebhookService = MakeService<JsonWebhookService>;

}  // namespace hosted

// Matrix client-server API v3 (spec.matrix.org, "PUT /rooms/{roomId}/send/{eventType}/
// {txnId}"): an m.room.message event {"msgtype": "m.text", "body"} with the access token
// as a bearer token. The transaction id is the notification's id, so a retry of the same
// notification is the same event to the server (transaction ids make a send idempotent).
// Errors are {"errcode", "error"}; M_LIMIT_EXCEEDED names its wait in "retry_after_ms".
#include "source/notify/matrix/MatrixService.hpp"

#include "orvnotify/orvnotify_web.h"
#include "source/notify/hosted/ServiceText.hpp"

namespace hosted {

namespace {

const AnswerRules kRules = {{0, 0, 0},         nullptr, nullptr, {"/errcode", "/error", nullptr},
                            "/retry_after_ms", 0.001};

class MatrixService : public HostedService {
 public:
  MatrixService() : HostedService(kRules) {}

  int Init(const ServiceURL& url, const ServiceOptions& options, std::string* error) {
    int code = ReadTransport(url.scheme, options, {}, error);
    if (code != 0) return code;
    if (!url.hasUser || url.user.empty() || url.segments.size() != 1) {
      *error = url.scheme + ": the URL is " + url.scheme + "://ACCESSTOKEN@host[:port]/ROOMID";
      return ORV_WEB_BAD_DESTINATION;
    }
    const std::string origin = HostOrigin(url, "matrix", options, error);
    if (origin.empty()) return ORV_WEB_BAD_DESTINATION;
    // The room id ("!abc:example.org") is one path segment: its "!" and ":" encoded.
    m_prefix =
        origin + "/_matrix/client/v3/rooms/" + PercentEncode(url.segments[0]) + "/send/m.room.message/";
    m_token = url.user;
    ServiceURL masked = url;
    masked.user = kMask;
    m_masked = MaskedText(masked, {});
    return 0;
  }

  int Build(const Notification& notification, std::vector<HttpCall>* calls) const override {
    HttpCall call;
    call.method = "PUT";
    call.url = m_prefix + PercentEncode(notification.id);
    call.contentType = "application/json";
    call.AddHeader("Authorization", "Bearer " + m_token, true);
    call.body = JsonText(Json{{"msgtype", "m.text"}, {"body", TitleAndBody(notification)}});
    calls->push_back(call);
    return 0;
  }

 private:
  std::string m_prefix;
  std::string m_token;
};

}  // namespace

const ServiceMaker MakeMatrixService = MakeService<MatrixService>;

}  // namespace hosted

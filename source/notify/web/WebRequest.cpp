// The web request: one HTTP GET or POST (RFC 9110) through WebNotifyURL, to exactly the
// URL given (its query string belongs to the target and is sent as it stands), directly
// or through a SOCKS 4/5 or HTTP proxy. URLs: http://... and https://... themselves; the
// other fields come from a config entry, JSON keys or the command line.
#include <strings.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "orvnotify/orvnotify.h"
#include "orvnotify/orvnotify.hpp"
#include "orvnotify/orvnotify_send.h"
#include "orvnotify/orvnotify_web.h"
#include "source/notify/hosted/BodyTemplate.hpp"
#include "source/notify/hosted/ClientCredentials.hpp"
#include "source/notify/web/WebFactory.hpp"
#include "source/outbox/DeliverySessions.hpp"
#include "source/request/ProxyFields.hpp"
#include "source/request/WebBodyFields.hpp"
#include "source/request/Request.hpp"
#include "source/request/RequestHeaders.hpp"
#include "source/request/UrlScheme.hpp"
#include "source/util/net/TrustStore.hpp"
#include "source/util/net/ClientCertificate.hpp"
#include "source/util/net/ProxySettings.hpp"
#include "source/util/text/TextHelpers.hpp"

namespace {

using K = FieldKind;

const RequestField kFields[] = {
    // name, kind, flags, fallback, max, choices, short, value, help
    {"url", K::kText, kRequired | kOperand | kHidden, nullptr, 8192, nullptr, 0, "URL", "the target"},
    {"title", K::kText, kOptional, nullptr, 0, nullptr, 't', "TITLE",
     "the notification's title: a template's {{title}}, else the first line\nbefore --data's text"},
    {"severity", K::kChoice, kOptional, "info", 0, "info|warning|error|critical", 0, "LEVEL",
     "a template's {{severity}}: info, warning, error or critical"},
    {"method", K::kChoice, kOptional, nullptr, 0, "GET|POST", 'X', "METHOD", "GET or POST (default POST with a body, else GET)"},
    {"data", K::kText, kAtFile, nullptr, 0, nullptr, 'd', "DATA",
     "POST DATA as a form (application/x-www-form-urlencoded);\n@FILE reads FILE, line ends removed"},
    {"post", K::kText, kOptional, nullptr, 0, nullptr, 0, "DATA", "the same as --data"},
    {"data_binary", K::kText, kAtFile, nullptr, 0, nullptr, 0, "DATA", "POST DATA exactly as given; @FILE reads FILE as it is"},
    {"post_file", K::kText, kFile, nullptr, 0, nullptr, 0, "FILE", "POST the contents of FILE as a form"},
    {"json_data", K::kText, kAtFile, nullptr, 0, nullptr, 0, "JSON", "POST JSON (application/json); @FILE reads FILE"},
    ORV_TEMPLATE_FIELDS,
    {"header", K::kList, kHeaderLines, nullptr, 0, nullptr, 'H', "'NAME: VALUE'", "one extra header field (repeatable; no line breaks)"},
    {"header_file", K::kList, kNamedFiles, nullptr, 0, nullptr, 0, "'NAME: FILE'",
     "a header field whose value is the first line of FILE (repeatable)"},
    {"header_env", K::kList, kOptional, nullptr, 0, nullptr, 0, "'NAME: VARIABLE'",
     "a header field whose value is in the environment variable (repeatable)"},
    {"user_agent", K::kText, kOptional, nullptr, 0, nullptr, 'A', "TEXT", "the User-Agent field (default orvnotify/VERSION)"},
    {"user", K::kText, kOptional, nullptr, 0, nullptr, 'u', "USER", "server user name (Basic, Digest or NTLM; DOMAIN\\user)"},
    {"password", K::kText, kSecret, nullptr, 0, nullptr, 0, "FILE", "the server password"},
    {"bearer", K::kText, kSecret, nullptr, 0, nullptr, 0, "FILE", "a bearer token sent as 'Authorization: Bearer TOKEN'"},
    ORV_OAUTH_CLIENT_FIELDS,
    ORV_PROXY_FIELDS,
    {"cacert", K::kText, kFile, nullptr, 0, nullptr, 0, "FILE",
     "trust the CA certificates in FILE (PEM) for https instead of the\nsystem store"},
    {"cert", K::kText, kFile, nullptr, 0, nullptr, 0, "FILE", "a client certificate (PEM) for https (mutual TLS)"},
    {"key", K::kText, kFile, nullptr, 0, nullptr, 0, "FILE", "the client certificate's private key (PEM)"},
    {"timeout", K::kNumber, kNonZero, "30", 86400, nullptr, 0, "S", "seconds for the whole request, 1..86400"},
    ORV_SEVERITY_NOT_CARRIED("a web request"),
};

// The answer's body is kept for the caller up to this size; a longer one is still a delivery.
const int kBodyBuffer = 65536;
constexpr unsigned kHttpPort = 80;
constexpr unsigned kHttpsPort = 443;
constexpr int kHttpStatusSpan = 1000;

const char* const kBodyFields[] = {"data", "post", "data_binary", "post_file", "json_data"};

bool HasField(const std::vector<std::string>& headers, const char* name) {
  for (const std::string& h : headers) {
    const size_t colon = h.find(':');
    if (colon != std::string::npos && colon == std::strlen(name) && strncasecmp(h.c_str(), name, colon) == 0) return true;
  }
  return false;
}

bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Spaces, control bytes and bytes above 127 in a URL as %XX (RFC 3986 2.1), as curl
// sends them: a request line holds none of them raw.
std::string WithUnsafeBytesEncoded(const std::string& url) {
  std::string out;
  for (unsigned char c : url) {
    if (c > 0x20 && c < 0x7F)
      out += static_cast<char>(c);
    else
      AppendPercentEncoded(&out, c);
  }
  return out;
}

int BodyCount(const CRequest& r) {
  int n = 0;
  for (const char* f : kBodyFields) n += r.Has(f) ? 1 : 0;
  return n;
}

bool HasTemplate(const CRequest& r) { return r.Has("template") || r.Has("body_template"); }

// The template of a request (none when it names none): 0 or a code with *error.
int TemplateOf(const CRequest& r, hosted::BodyTemplate* out, std::string* error) {
  const std::string file = r.Text("template"), text = r.Text("body_template");
  return out->Read(r.Has("template") ? &file : nullptr, r.Has("body_template") ? &text : nullptr, error);
}

// The OAuth2 client of a request (not configured when it names no token URL).
int CredentialsOf(const CRequest& r, hosted::ClientCredentials* out, std::string* error) {
  hosted::ClientCredentialKeys keys;
  keys.tokenUrl = r.Text("oauth_token_url");
  keys.clientId = r.Text("client_id");
  keys.scope = r.Text("scope");
  keys.secretGiven = r.Has("client_secret") || r.Has("client_secret_file") || r.Has("client_secret_env");
  // The secret file is read by the grant, when a token is needed (not on every send).
  keys.clientSecretFile = r.Text("client_secret_file");
  if (keys.clientSecretFile.empty() && !r.Secret("client_secret", &keys.clientSecret, error)) return ORV_WEB_NO_SECRET;
  net::ProxySettings proxy;
  std::string password;
  if (!r.Secret("proxy_password", &password, error)) return ORV_WEB_NO_SECRET;
  proxy.type = net::ProxySettings::KindNamed(r.Text("proxy"));
  proxy.host = r.Text("proxy_host");
  proxy.port = static_cast<unsigned short>(r.Number("proxy_port"));
  proxy.user = r.Text("proxy_user");
  proxy.password.assign(password);
  return out->Configure(keys, static_cast<int>(r.Number("timeout")), proxy, error);
}

int Validate(const CRequest& r, std::string* error) {
  const std::string url = r.Text("url");
  if (strncasecmp(url.c_str(), "http://", 7) != 0 && strncasecmp(url.c_str(), "https://", 8) != 0)
    return *error = "the URL must be http:// or https://: '" + url + "'", ORV_DEST_BAD_URL;
  if (BodyCount(r) > 1) return *error = "give one of --data, --data-binary, --post-file and --json-data", ORV_DEST_BAD_FIELD;
  // With a template, --data's text is the notification's body ({{body}}); a title goes
  // before --data's text or into the template.
  if (BodyCount(r) == 1 && !r.Has("data") && (HasTemplate(r) || r.Has("title")))
    return *error = (HasTemplate(r) ? std::string("a template") : r.Spelling("title")) + " goes with " +
                    r.Spelling("data") + " only",
           ORV_DEST_BAD_FIELD;
  if (r.Has("template") && r.Has("body_template"))
    return *error = r.Spelling("template") + " and " + r.Spelling("body_template") + ": one or the other", ORV_DEST_BAD_FIELD;
  if (r.Has("body_template")) {
    hosted::BodyTemplate parsed;
    if (int rc = parsed.Parse(r.Text("body_template"), error)) return rc;
  }
  if (r.Has("oauth_token_url") && (r.Has("bearer") || r.Has("bearer_file") || r.Has("bearer_env")))
    return *error = r.Spelling("oauth_token_url") + " or " + r.Spelling("bearer") + ", not both", ORV_DEST_BAD_FIELD;
  if (!r.Has("oauth_token_url") && (r.Has("client_id") || r.Has("scope")))
    return *error = r.Spelling("client_id") + " and " + r.Spelling("scope") + " go with " + r.Spelling("oauth_token_url"),
           ORV_DEST_BAD_FIELD;
  if (r.Has("oauth_token_url") && !r.Has("client_id"))
    return *error = r.Spelling("oauth_token_url") + " needs " + r.Spelling("client_id"), ORV_DEST_MISSING_FIELD;
  if (r.Text("method") == "GET" && (BodyCount(r) == 1 || HasTemplate(r)))
    return *error = "a GET carries no body", ORV_DEST_BAD_FIELD;
  for (const std::string& h : r.List("header")) {
    if (h.find_first_of("\r\n") != std::string::npos) return *error = r.Spelling("header") + " takes one line", ORV_DEST_BAD_FIELD;
    if (h.find(':') == std::string::npos)
      return *error = r.Spelling("header") + " takes 'NAME: VALUE': '" + h + "'", ORV_DEST_BAD_FIELD;
  }
  if (r.Text("user_agent").find_first_of("\r\n") != std::string::npos)
    return *error = r.Spelling("user_agent") + " takes one line", ORV_DEST_BAD_FIELD;
  if (r.Has("cert") != r.Has("key")) return *error = r.Spelling("cert") + " and " + r.Spelling("key") + " go together", ORV_DEST_BAD_FIELD;
  if (r.Has("proxy") != r.Has("proxy_host")) return *error = r.Spelling("proxy") + " needs " + r.Spelling("proxy_host"), ORV_DEST_MISSING_FIELD;
  return 0;
}

// The origin: requests to one server go out in order.
std::string Destination(const CRequest& r) {
  const std::string url = r.Text("url");
  const size_t start = url.find("://");
  const size_t end = url.find_first_of("/?", start == std::string::npos ? 0 : start + 3);
  return "web:" + url.substr(0, end);
}

// The POST body and its type; false with the reason when a file cannot be read.
bool Body(const CRequest& r, std::string* body, const char** type, std::string* error) {
  *type = "application/x-www-form-urlencoded";
  std::string field;
  const bool titled = r.Has("title") && !HasTemplate(r);
  if (titled && !r.Has("data")) return *body = r.Text("title"), true;
  for (const char* f : kBodyFields)
    if (r.Has(f)) field = f;
  if (field.empty()) return true;
  std::string value = r.Text(field);
  bool fromFile = field == "post_file";
  if (field != "post_file" && field != "post" && !value.empty() && value[0] == '@') value.erase(0, 1), fromFile = true;
  if (fromFile && !ReadFile(value, body)) return *error = "cannot read " + value, false;
  if (!fromFile) *body = value;
  // Like a form read from a file by the tools users know: the line ends go.
  if (field == "data" && fromFile) {
    std::string flat;
    for (char c : *body)
      if (c != '\r' && c != '\n') flat += c;
    *body = flat;
  }
  if (field == "json_data") *type = "application/json";
  // Without a template the title leads the text.
  if (titled) *body = r.Text("title") + (body->empty() ? "" : "\n" + *body);
  return true;
}

// The body of a templated request: the title, --data's text as the body, the severity,
// the time now and this host. False with the reason.
bool TemplatedBody(const CRequest& r, std::string* body, const char** type, int* code, std::string* error) {
  hosted::BodyTemplate shape;
  if ((*code = TemplateOf(r, &shape, error)) != 0) return false;
  // --data's text as a form would send it (@FILE read): the only body a template takes.
  std::string text;
  const char* form = nullptr;
  if (!Body(r, &text, &form, error)) return *code = ORV_WEB_BAD_REQUEST, false;
  hosted::Severity severity = hosted::Severity::kInfo;
  hosted::ParseSeverity(r.Text("severity", "info"), &severity);
  *body = shape.Render(hosted::Notification::Make(r.Text("title"), text, severity));
  *type = shape.ContentType();
  return true;
}

// One exchange; token ("" none) is an OAuth2 access token to send as the bearer.
int Exchange(const CRequest& r, const DeliveryContext& context, const std::string& token, DeliveryOutcome* outcome) {
  std::string password, proxyPassword, bearer, error, body;
  if (!r.Secret("password", &password, &error) || !r.Secret("proxy_password", &proxyPassword, &error) ||
      !r.Secret("bearer", &bearer, &error))
    return outcome->detail = error, ORV_WEB_BAD_REQUEST;
  if (!token.empty()) bearer = token;
  const char* type = nullptr;
  if (HasTemplate(r)) {
    int code = 0;
    if (!TemplatedBody(r, &body, &type, &code, &error)) return outcome->detail = error, code;
  } else if (!Body(r, &body, &type, &error)) {
    return outcome->detail = error, ORV_WEB_BAD_REQUEST;
  }
  const bool isPost = r.Text("method", BodyCount(r) == 1 || HasTemplate(r) || r.Has("title") ? "POST" : "GET") == "POST";
  std::vector<std::string> headers;
  if (!RequestHeaderLines(r, &headers, &error)) return outcome->detail = error, ORV_WEB_BAD_REQUEST;
  if (!bearer.empty() && !HasField(headers, "Authorization")) headers.push_back("Authorization: Bearer " + bearer);
  if (!HasField(headers, "User-Agent"))
    headers.push_back("User-Agent: " + r.Text("user_agent", std::string("orvnotify/") + GetORVNotifyFullVersion()));
  if (isPost && !HasField(headers, "Content-Type")) headers.push_back(std::string("Content-Type: ") + type);
  std::string lines;
  for (const std::string& h : headers) lines += (lines.empty() ? "" : "\r\n") + h;
  const std::string url = r.Text("url"), proxyHost = r.Text("proxy_host"), user = r.Text("user"),
                    proxyUser = r.Text("proxy_user");
  DestinationUrl target;
  if (!ParseDestinationUrl(WithUnsafeBytesEncoded(url), &target, &error)) return outcome->detail = error, ORV_WEB_BAD_REQUEST;
  const bool tls = target.scheme == "https";
  const auto port = static_cast<unsigned short>(target.port != 0 ? target.port : tls ? kHttpsPort : kHttpPort);
  // The path and query as the URL writes them: they belong to the target.
  const std::string path = "/" + target.rawPath + (target.rawQuery.empty() ? "" : "?" + target.rawQuery);
  std::vector<char> answer(kBodyBuffer, '\0');
  int length = kBodyBuffer;
  ScopedCaFile trust(r.Text("cacert"));
  ScopedClientCertificate client(r.Text("cert"), r.Text("key"));
  // One origin by one route as one user may share a kept-alive connection of the worker.
  const std::string connection = target.scheme + "://" + target.host + ":" + std::to_string(port) + " via " +
                                 r.Text("proxy") + ":" + proxyHost + ":" + r.Text("proxy_port") + ":" + proxyUser +
                                 " as " + user + " trusting " + r.Text("cacert") +
                                 " with " + r.Text("cert");
  if (context.sessions == nullptr) {
    // A call of its own through the channel object, which also tells the HTTP status of a
    // success (201 is not 200 to a script).
    CWebChannel* channel = CORVNotify::EstabChannelWeb(target.host.c_str(), port, user.empty() ? nullptr : user.c_str(),
                                                       password.c_str(), 0);
    if (channel == nullptr) return CORVNotify::GetError();
    channel->SetTLS(tls);
    int rc = channel->SetProxy(static_cast<PROXY_TYPE>(net::ProxySettings::KindNamed(r.Text("proxy"))), proxyHost.c_str(),
                               static_cast<unsigned short>(r.Number("proxy_port")),
                               proxyUser.empty() ? nullptr : proxyUser.c_str(), proxyPassword.c_str());
    if (rc == 1) {
      channel->SetTimeout(static_cast<int>(r.Number("timeout")));
      channel->SendWebNotify(isPost ? WEB_METHOD_POST : WEB_METHOD_GET, path.c_str(), lines.c_str(),
                             isPost ? body.data() : nullptr, static_cast<unsigned>(body.size()), answer.data(), &length);
      rc = channel->RecvResponse();
    }
    outcome->status = channel->GetHttpStatus();
    channel->Release();
    // What the server answered, a refusal's text too (the caller shows it where it belongs).
    if (outcome->status > 0) outcome->answer.assign(answer.data());
    return rc;
  }
  int rc = NotifyWebOnce(target.host.c_str(), port, tls, isPost ? WEB_METHOD_POST : WEB_METHOD_GET, path.c_str(),
                         net::ProxySettings::KindNamed(r.Text("proxy")), proxyHost.c_str(), static_cast<unsigned short>(r.Number("proxy_port")),
                         proxyUser.empty() ? nullptr : proxyUser.c_str(), proxyPassword.c_str(),
                         user.empty() ? nullptr : user.c_str(), password.c_str(), answer.data(), &length, lines.c_str(),
                         isPost ? body.data() : nullptr, static_cast<unsigned>(body.size()),
                         static_cast<int>(r.Number("timeout")), &outcome->retryAfterMs,
                         context.sessions != nullptr ? context.sessions->HttpConnection(connection) : nullptr);
  // What the server answered, a refusal's text too (the caller shows it where it belongs).
  outcome->answer.assign(answer.data());
  // -8200000 - n carries the HTTP status n.
  if (rc <= ORVNOTIFY_WEB_STATUS_BASE && rc > ORVNOTIFY_WEB_STATUS_BASE - kHttpStatusSpan)
    outcome->status = ORVNOTIFY_WEB_STATUS_BASE - rc;
  return rc;
}

// With an OAuth2 client the exchange carries its access token; a 401 to a token from the
// cache (revoked, or the server's clock ahead of ours) gets a fresh one, once.
int Deliver(const CRequest& r, const DeliveryContext& context, DeliveryOutcome* outcome) {
  hosted::ClientCredentials oauth;
  std::string error, token;
  if (int code = CredentialsOf(r, &oauth, &error)) return outcome->detail = error, code;
  if (!oauth.Configured()) return Exchange(r, context, "", outcome);
  const Deadline deadline = Deadline::In(static_cast<int>(r.Number("timeout")) * 1000);
  for (const bool renew : {false, true}) {
    if (int code = oauth.Token(renew, deadline, &token, &error)) return outcome->detail = error, code;
    *outcome = DeliveryOutcome();
    const int rc = Exchange(r, context, token, outcome);
    // The HTTP client reads a 401 to a request without a login of its own as refused
    // credentials.
    if ((rc != ORV_WEB_SERVER_AUTH && outcome->status != 401) || renew) return rc;
  }
  return ORV_WEB_NO_EXCHANGE;
}

const RequestChannel kChannel{"web", "an HTTP GET or POST to a web server", kFields, FieldCount(kFields), "title",
                              "data", Validate, Deliver, Destination};
const RequestChannelRegistration kRegistration(kChannel);

// The URL is the target itself: nothing of it is an option.
int ParseWebUrl(const UrlScheme&, const DestinationUrl&, const std::string& text, CRequest* out, std::string* error) {
  return out->Set("url", text, error);
}

std::string FormatWebUrl(const UrlScheme&, const CRequest& request, bool, std::vector<std::string>* written) {
  written->push_back("url");
  return request.Text("url");
}

const UrlScheme kHttps{"https", "web", "an HTTPS request to exactly this URL (the body as a form)",
                       "https://hooks.example.test/alert?team=ops",
                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "", ParseWebUrl, FormatWebUrl, "https://HOST[:PORT]/PATH[?QUERY]"};
const UrlSchemeRegistration kHttpsRegistration(kHttps);
const UrlScheme kHttp{"http", "web", "an HTTP request to exactly this URL", "http://127.0.0.1:8080/notify",
                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "", ParseWebUrl, FormatWebUrl, "http://HOST[:PORT]/PATH[?QUERY]"};
const UrlSchemeRegistration kHttpRegistration(kHttp);

}  // namespace

// The mail request: one message through CSMTPMail (RFC 5321, STARTTLS RFC 3207, implicit
// TLS RFC 8314), with a Message-ID that stays the same on every attempt of an outbox item
// (RFC 5322 3.6.4), so that a receiver can tell a message sent again from a new one.
// URLs: smtp://[user[:password]@]host[:port]/?from=A&to=B[,C] (587, STARTTLS unless
// tls=none) and smtps://... (465, implicit TLS).
#include <strings.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "orvnotify/CSMTPMail.hpp"
#include "orvnotify/orvnotify_mail.h"
#include "orvnotify/orvnotify_oauth.h"
#include "orvnotify/orvnotify_proxy.h"
#include "orvnotify/orvnotify_send.h"
#include "source/notify/mail/SMTPComposer.hpp"
#include "source/notify/mail/SMTPMailImpl.hpp"
#include "source/outbox/DeliverySessions.hpp"
#include "source/request/Request.hpp"
#include "source/request/RequestHeaders.hpp"
#include "source/request/UrlScheme.hpp"
#include "source/util/oauth/OAuthProviders.hpp"
#include "source/util/net/TrustStore.hpp"

namespace {

using K = FieldKind;

const RequestField kFields[] = {
    // name, kind, flags, fallback, max, choices, short, value, help
    {"server", K::kText, kRequired, nullptr, 256, nullptr, 's', "HOST[:PORT]",
     "SMTP server name or address ([IPV6]:PORT with a port)"},
    {"port", K::kNumber, kNonZero, "25", 65535, nullptr, 'p', "PORT", "SMTP port (default 25)"},
    {"from", K::kText, kRequired, nullptr, 0, nullptr, 'f', "ADDRESS", "sender: an address, optionally after a \"display name\""},
    {"to", K::kList, kRequired, nullptr, 0, nullptr, 't', "ADDRESSES", "recipients separated by ',' or ';' (repeatable)"},
    {"cc", K::kList, kOptional, nullptr, 0, nullptr, 0, "ADDRESSES", "copy recipients, shown in a Cc field (repeatable)"},
    {"bcc", K::kList, kOptional, nullptr, 0, nullptr, 0, "ADDRESSES", "blind copy recipients, in the envelope only (repeatable)"},
    {"subject", K::kText, kOptional, nullptr, 0, nullptr, 0, "TEXT", "subject (default empty)"},
    {"header", K::kList, kHeaderLines, nullptr, 0, nullptr, 'H', "'NAME: VALUE'", "one more header field (repeatable; one line)"},
    {"header_file", K::kList, kNamedFiles, nullptr, 0, nullptr, 0, "'NAME: FILE'",
     "a header field whose value is the first line of FILE (repeatable)"},
    {"header_env", K::kList, kOptional, nullptr, 0, nullptr, 0, "'NAME: VARIABLE'",
     "a header field whose value is in the environment variable (repeatable)"},
    {"html", K::kText, kFile, nullptr, 0, nullptr, 0, "FILE", "an HTML form of the message from FILE, sent beside the text"},
    {"body", K::kText, kOperand | kHidden, nullptr, 0, nullptr, 0, "MESSAGE", "the text"},
    {"attach", K::kList, kFile, nullptr, 0, nullptr, 'a', "FILE", "attach FILE (repeatable)"},
    {"user", K::kText, kOptional, nullptr, 127, nullptr, 'u', "USER", "user name for SMTP authentication"},
    {"password", K::kText, kSecret, "ORVNOTIFY_MAIL_PASSWORD", 0, nullptr, 0, "FILE",
     "the password"},
    {"auth", K::kChoice, kOptional, nullptr, 0, "auto|none|login|plain|cram-md5|xoauth2|oauthbearer", 0, "METHOD",
     "auto, none, login, plain, cram-md5, xoauth2 or oauthbearer (default auto\n"
     "with --user: the OAuth2 mechanism the server offers when a token source\nis given, else login; none without --user)"},
    // OAuth2 (RFC 7628, RFC 6749): where the access token comes from, never a token kept.
    {"oauth_token", K::kText, kSecret, "ORVNOTIFY_OAUTH_TOKEN", 0, nullptr, 0, "FILE", "XOAUTH2/OAUTHBEARER: the access token"},
    {"oauth_token_command", K::kText, kOptional, nullptr, 0, nullptr, 0, "CMD",
     "the access token is the first line CMD prints (run by /bin/sh -c)"},
    {"oauth_token_url", K::kText, kOptional, nullptr, 0, nullptr, 0, "URL", "grant the token at URL (RFC 6749)"},
    {"oauth_provider", K::kChoice, kOptional, nullptr, 0, "microsoft|google", 0, "microsoft|google",
     "the provider's token endpoint and mail scope"},
    {"oauth_client_id", K::kText, kOptional, nullptr, 0, nullptr, 0, "ID", "the client id of the grant"},
    {"oauth_client_secret_file", K::kText, kFile, nullptr, 0, nullptr, 0, "FILE", "the client secret: the first line of FILE"},
    {"oauth_refresh_token_file", K::kText, kFile, nullptr, 0, nullptr, 0, "FILE",
     "the refresh token: the first line of FILE (replaced when\nthe endpoint rotates it)"},
    {"oauth_scope", K::kText, kOptional, nullptr, 0, nullptr, 0, "SCOPE", "the scope asked for"},
    {"oauth_proxy", K::kText, kHidden, nullptr, 0, nullptr, 0, "URL", "the proxy before the token endpoint"},
    {"tls", K::kChoice, kOptional, "none", 0, "starttls|implicit|none", 0, "[MODE]",
     "starttls (also --tls alone), implicit or none (default none;\nimplicit when --port 465 is given alone); the certificate is always checked"},
    {"cacert", K::kText, kFile, nullptr, 0, nullptr, 0, "FILE",
     "trust the CA certificates in FILE (PEM) instead of the system store"},
    {"charset", K::kText, kOptional, nullptr, 64, nullptr, 0, "CHARSET", "charset of the texts and of the message (default: by locale)"},
    {"timeout", K::kNumber, kNonZero, "15", 86400, nullptr, 0, "S", "seconds for each step of the session, 1..86400"},
    {"severity", K::kChoice, kOptional, nullptr, 0, "info|warning|error|critical", 0, "LEVEL",
     "the notification's severity as Priority / Importance (RFC 2156) and\nX-Priority: info normal / normal / 3, "
     "warning normal / high / 2,\nerror urgent / high / 2, critical urgent / high / 1 (a --header\nof the same name wins)"},
};

// The priority fields of a severity: Priority and Importance as RFC 2156 defines them
// for gateways (normal | non-urgent | urgent, low | normal | high), and X-Priority, the
// 1 (highest) to 5 (lowest) scale that mail clients show.
struct SeverityHeaders {
  const char* severity;
  const char* priority;
  const char* importance;
  const char* xPriority;
};
const SeverityHeaders kSeverityHeaders[] = {
    {"info", "normal", "normal", "3 (Normal)"},
    {"warning", "normal", "high", "2 (High)"},
    {"error", "urgent", "high", "2 (High)"},
    {"critical", "urgent", "high", "1 (Highest)"},
};

bool NamesField(const std::vector<std::string>& lines, const std::string& name) {
  for (const std::string& line : lines)
    if (line.size() > name.size() && line[name.size()] == ':' && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0)
      return true;
  return false;
}

// The request's severity as header fields after the caller's own; none without one.
void AddSeverityHeaders(const CRequest& r, std::vector<std::string>* lines) {
  if (!r.Has("severity")) return;
  for (const SeverityHeaders& h : kSeverityHeaders) {
    if (r.Text("severity") != h.severity) continue;
    const std::pair<const char*, const char*> fields[] = {
        {"Priority", h.priority}, {"Importance", h.importance}, {"X-Priority", h.xPriority}};
    for (const auto& field : fields)
      if (!NamesField(*lines, field.first)) lines->push_back(std::string(field.first) + ": " + field.second);
  }
}

bool HasTokenReference(const CRequest& r) {
  return r.Has("oauth_token") || r.Has("oauth_token_file") || r.Has("oauth_token_env");
}

// A token source named by the request (the environment's ORVNOTIFY_OAUTH_TOKEN is one
// only when no password is given).
bool GivesToken(const CRequest& r) {
  for (const char* field : {"oauth_token_command", "oauth_token_url", "oauth_provider"})
    if (r.Has(field)) return true;
  return HasTokenReference(r);
}

ORV_AuthMethod AuthMethod(const CRequest& r) {
  const std::string name = r.Text("auth", r.Has("user") ? "auto" : "none");
  if (name == "auto") return GivesToken(r) ? AUTH_OAUTH_AUTO : AUTH_LOGIN;
  if (name == "xoauth2") return AUTH_XOAUTH2;
  if (name == "oauthbearer") return AUTH_OAUTHBEARER;
  if (name == "login") return AUTH_LOGIN;
  if (name == "plain") return AUTH_PLAIN;
  if (name == "cram-md5") return AUTH_CRAM_MD5;
  return AUTH_NONE;
}

ORV_MailSecurity Security(const CRequest& r) {
  const std::string mode = r.Text("tls");
  if (mode == "starttls") return ORV_MAIL_STARTTLS;
  if (mode == "implicit") return ORV_MAIL_TLS;
  return ORV_MAIL_PLAIN;
}

// SMTP lines end in CR LF (RFC 5321 2.3.8); a text written by hand ends its lines in LF.
std::string CrLfLines(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::string Joined(const std::vector<std::string>& items, const char* separator) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : separator) + item;
  return out;
}

bool IsOAuth(ORV_AuthMethod method) {
  return method == AUTH_XOAUTH2 || method == AUTH_OAUTHBEARER || method == AUTH_OAUTH_AUTO;
}

// The token source as the mail object takes it; texts point into *storage.
struct TokenSource {
  std::string value, tokenUrl, clientId, secretFile, refreshFile, scope;
  std::string proxyHost, proxyUser, proxyPassword;
  ORV_OAuthToken token{};
};

bool TokenOf(const CRequest& r, TokenSource* out, std::string* error) {
  const oauth::Provider* provider = oauth::FindProvider(r.Text("oauth_provider"));
  // A token file is the mail object's to read (its "-" is standard input); a token
  // written inline or in another variable goes as the text.
  std::string secret;
  const bool inlineToken = r.Has("oauth_token") || r.Has("oauth_token_env");
  if (inlineToken && !r.Secret("oauth_token", &secret, error)) return false;
  out->token.from = inlineToken                                       ? ORV_OAUTH_TOKEN_TEXT
                    : r.Has("oauth_token_file")                       ? ORV_OAUTH_TOKEN_FILE
                    : r.Has("oauth_token_command")                    ? ORV_OAUTH_TOKEN_COMMAND
                    : r.Has("oauth_token_url") || provider != nullptr ? ORV_OAUTH_TOKEN_GRANT
                                                                      : ORV_OAUTH_TOKEN_ENV;
  out->value = inlineToken ? secret : r.Has("oauth_token_file") ? r.Text("oauth_token_file") : r.Text("oauth_token_command");
  // The proxy before the token endpoint, as the command line chose it for the endpoint's URL.
  DestinationUrl proxy;
  std::string reason;
  if (r.Has("oauth_proxy") && ParseDestinationUrl(r.Text("oauth_proxy"), &proxy, &reason)) {
    out->proxyHost = proxy.host;
    out->proxyUser = proxy.user;
    out->proxyPassword = proxy.password;
    out->token.proxyType = proxy.scheme == "socks4" ? PROXY_SOCKS4 : proxy.scheme == "socks5" ? PROXY_SOCKS5 : PROXY_HTTP;
    out->token.proxyPort = static_cast<unsigned short>(proxy.port != 0 ? proxy.port : 1080);
    out->token.proxyHost = out->proxyHost.c_str();
    out->token.proxyUser = out->proxyUser.c_str();
    out->token.proxyPassword = out->proxyPassword.c_str();
  }
  out->tokenUrl = r.Text("oauth_token_url", provider != nullptr ? provider->tokenUrl : "");
  out->scope = r.Text("oauth_scope", provider != nullptr ? oauth::DefaultScope(*provider, r.Has("oauth_refresh_token_file")) : "");
  out->clientId = r.Text("oauth_client_id");
  out->secretFile = r.Text("oauth_client_secret_file");
  out->refreshFile = r.Text("oauth_refresh_token_file");
  out->token.value = out->value.c_str();
  out->token.tokenUrl = out->tokenUrl.c_str();
  out->token.clientId = out->clientId.c_str();
  out->token.clientSecretFile = out->secretFile.empty() ? nullptr : out->secretFile.c_str();
  out->token.refreshTokenFile = out->refreshFile.empty() ? nullptr : out->refreshFile.c_str();
  out->token.scope = out->scope.empty() ? nullptr : out->scope.c_str();
  return true;
}

int Validate(const CRequest& r, std::string* error) {
  // One token source at most; a grant needs its endpoint and client.
  int sources = HasTokenReference(r) ? 1 : 0;
  sources += r.Has("oauth_token_command") ? 1 : 0;
  sources += r.Has("oauth_token_url") || r.Has("oauth_provider") ? 1 : 0;
  if (sources > 1) return *error = "give one OAuth2 token source (a file, a command or a grant)", ORV_DEST_BAD_FIELD;
  if ((r.Has("oauth_token_url") || r.Has("oauth_provider")) && !r.Has("oauth_client_id"))
    return *error = r.Spelling("oauth_client_id") + " is missing", ORV_DEST_MISSING_FIELD;
  if (GivesToken(r) && r.Has("auth") && !IsOAuth(AuthMethod(r)) && AuthMethod(r) != AUTH_NONE)
    return *error = "the " + r.Spelling("oauth") + "... options need " + r.Spelling("auth") + " xoauth2, oauthbearer or auto",
           ORV_DEST_BAD_FIELD;
  if (AuthMethod(r) != AUTH_NONE && !r.Has("user")) return *error = r.Spelling("auth") + " needs " + r.Spelling("user"), ORV_DEST_MISSING_FIELD;
  for (const std::string& line : r.List("header")) {
    std::string reason;
    if (!CheckExtraHeader(line, &reason)) return *error = r.Spelling("header") + ": " + reason, ORV_DEST_BAD_FIELD;
  }
  for (const std::string& path : r.List("attach"))
    // The mail object separates attachments with "|".
    if (path.find('|') != std::string::npos) return *error = "an attachment path may not contain '|'", ORV_DEST_BAD_FIELD;
  return 0;
}

// The recipients through their server: messages to one mailbox stay in order, while
// other recipients of the same server need not wait behind a slow one.
std::string Destination(const CRequest& r) {
  std::string key = "mail:" + r.Text("server") + ":" + r.Text("port") + ":" + Joined(r.List("to"), ",");
  for (const char* copies : {"cc", "bcc"})
    if (r.Has(copies)) key += ";" + Joined(r.List(copies), ",");
  return key;
}

// One server, port, security and login: what may share an SMTP session of the worker.
// An OAuth2 login is its token's source as much as its user.
std::string SessionKey(const CRequest& r) {
  std::string key = r.Text("server") + ":" + r.Text("port") + " tls " + r.Text("tls") + " trusting " + r.Text("cacert") +
                    " as " + r.Text("user") + " by " + r.Text("auth");
  for (const char* source : {"oauth_token_file", "oauth_token_env", "oauth_token_command", "oauth_token_url",
                             "oauth_provider", "oauth_client_id", "oauth_scope"})
    if (r.Has(source)) key += std::string(" ") + source + " " + r.Text(source);
  return key;
}

// Beside the code, what the peer said: the server's words when a refusal (a 4yz or 5yz
// reply, RFC 5321 4.2.1) decided the send, or, for an OAuth2 send that ended before any
// server reply, why the token's source gave none (a server's reply starts with its code).
void TellReply(int rc, ORV_AuthMethod method, const std::string& reply, DeliveryOutcome* outcome) {
  if (rc == 0 || reply.empty()) return;
  if (reply[0] == '4' || reply[0] == '5') outcome->answer = reply;
  if (IsOAuth(method) && (reply[0] < '0' || reply[0] > '9')) outcome->detail = reply;
}

// The mail over the worker's session to its server: opened on first use, then one
// transaction after another (the session sends RSET between them, RFC 5321 4.1.1.5). A
// kept session the server dropped meanwhile fails at once: the mail goes again over a new one.
// The login happens once per session, with the password or with an OAuth2 token that
// the session fetches from the request's source when it opens.
int DeliverInSession(const CRequest& r, const DeliveryContext& context, const std::string& password,
                     const std::vector<std::string>& headers, const std::string& html, DeliveryOutcome* outcome) {
  CSMTPMailImpl& smtp = *context.sessions->MailSession(SessionKey(r));
  const std::string charset = r.Text("charset"), attachments = Joined(r.List("attach"), "|");
  const ORV_AuthMethod method = AuthMethod(r);
  TokenSource token;
  std::string error;
  if (IsOAuth(method) && !TokenOf(r, &token, &error)) return outcome->detail = error, ORV_MAIL_TOKEN_UNAVAILABLE;
  smtp.SetOAuthToken(IsOAuth(method) ? &token.token : nullptr);
  smtp.SetLoginUncut(r.Text("server"), r.Text("user"), password);
  smtp.SetPort(static_cast<unsigned short>(r.Number("port")));
  smtp.SetAuthMethod(method);
  smtp.SetSecurity(Security(r));
  smtp.SetTimeout(static_cast<int>(r.Number("timeout") * 1000));
  smtp.SetCharset(charset.c_str());
  smtp.SetCopies(Joined(r.List("cc"), ","), Joined(r.List("bcc"), ","));
  smtp.ClearHeaderFields();
  for (const std::string& line : headers)
    if (!smtp.AddHeaderField(line)) return outcome->detail = "a header field was refused", ORV_MAIL_BAD_ARGUMENT;
  smtp.SetHtml(html);
  if (!smtp.SetMessageId(context.notificationId.c_str()))
    return outcome->detail = "the kept Message-ID is not valid", ORV_MAIL_BAD_ARGUMENT;
  int rc = 0;
  for (int round = 0; round < 2; ++round) {
    const bool reused = smtp.IsSessionOpen();
    rc = reused ? 0 : smtp.OpenSession();
    if (rc == 0)
      rc = smtp.SendComposed(r.Text("from").c_str(), Joined(r.List("to"), ",").c_str(), r.Text("subject").c_str(),
                             CrLfLines(r.Text("body")).c_str(), attachments.empty() ? nullptr : attachments.c_str(),
                             charset.empty() ? nullptr : charset.c_str());
    if (!(reused && rc == ORV_MAIL_IO_FAILED && !smtp.IsSessionOpen())) break;
  }
  outcome->status = smtp.LastReplyCode();
  if (rc != 0 && !smtp.ErrorMessage().empty()) outcome->detail = "refused recipients: " + smtp.ErrorMessage();
  TellReply(rc, method, smtp.LastReply(), outcome);
  outcome->partial = rc == ORV_MAIL_BAD_TO && !smtp.ErrorMessage().empty();
  return rc;
}

int Deliver(const CRequest& r, const DeliveryContext& context, DeliveryOutcome* outcome) {
  std::string password, error;
  const ORV_AuthMethod method = AuthMethod(r);
  if (method != AUTH_NONE && !IsOAuth(method) && !r.Secret("password", &password, &error)) {
    outcome->detail = error;
    return ORV_MAIL_BAD_ARGUMENT;
  }
  std::vector<std::string> headers;
  if (!RequestHeaderLines(r, &headers, &error)) return outcome->detail = error, ORV_MAIL_BAD_ARGUMENT;
  AddSeverityHeaders(r, &headers);
  std::string html;
  if (r.Has("html")) {
    std::ifstream in(r.Text("html"), std::ios::binary);
    if (!in) return outcome->detail = "cannot read " + r.Text("html"), ORV_MAIL_FILE_FAILED;
    html = CrLfLines(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  if (context.sessions != nullptr) {
    ScopedCaFile trust(r.Text("cacert"));
    return DeliverInSession(r, context, password, headers, html, outcome);
  }
  const std::string attachments = Joined(r.List("attach"), "|");
  const std::string charset = r.Text("charset");
  CSMTPMail mail(r.Text("server").c_str(), static_cast<unsigned short>(r.Number("port")), charset.c_str());
  mail.SetUserName(r.Text("user").c_str());
  mail.SetPassword(password.c_str());
  mail.SetAuthMethod(method);
  TokenSource token;
  if (IsOAuth(method)) {
    if (!TokenOf(r, &token, &error)) return outcome->detail = error, ORV_MAIL_TOKEN_UNAVAILABLE;
    mail.SetOAuthToken(&token.token);
  }
  mail.SetSecurity(Security(r));
  mail.SetTimeout(static_cast<int>(r.Number("timeout") * 1000));
  if (!context.notificationId.empty() && !mail.SetMessageID(context.notificationId.c_str()))
    return outcome->detail = "the kept Message-ID is not valid", ORV_MAIL_BAD_ARGUMENT;
  mail.SetCopyRecipients(Joined(r.List("cc"), ",").c_str(), Joined(r.List("bcc"), ",").c_str());
  for (const std::string& line : headers)
    if (!mail.AddHeaderField(line.c_str())) return outcome->detail = "a header field was refused: " + line.substr(0, line.find(':')), ORV_MAIL_BAD_ARGUMENT;
  mail.SetHtmlText(html.c_str());
  ScopedCaFile trust(r.Text("cacert"));
  const int rc = mail.SendMail(r.Text("from").c_str(), Joined(r.List("to"), ",").c_str(), r.Text("subject").c_str(),
                               CrLfLines(r.Text("body")).c_str(), attachments.empty() ? nullptr : attachments.c_str(),
                               charset.empty() ? nullptr : charset.c_str());
  outcome->status = mail.GetLastReplyCode();
  const std::string refused = mail.GetErrorMessage();
  if (rc != 0 && !refused.empty()) outcome->detail = "refused recipients: " + refused;
  TellReply(rc, method, mail.GetLastReply(), outcome);
  outcome->partial = rc == ORV_MAIL_BAD_TO && !refused.empty();
  return rc;
}

const RequestChannel kChannel{"mail",      "an e-mail message through an SMTP server",
                              kFields,     FieldCount(kFields),
                              "subject",   "body",
                              Validate,    Deliver,
                              Destination};
const RequestChannelRegistration kRegistration(kChannel);

// smtps first: a request with implicit TLS is written with it.
const UrlScheme kSmtps{"smtps",    "mail",     "e-mail over implicit TLS (port 465)",
                       "smtps://alerts%40example.test@mail.example.test/?from=alerts@example.test&to=ops@example.test",
                       "user",     "password", "server",
                       "port",     nullptr,    "tls=implicit&port=465",
                       "tls=implicit"};
const UrlSchemeRegistration kSmtpsRegistration(kSmtps);
const UrlScheme kSmtp{"smtp",     "mail",     "e-mail, STARTTLS required (port 587) unless tls=none",
                      "smtp://mail.example.test/?from=alerts@example.test&to=ops@example.test,oncall@example.test",
                      "user",     "password", "server",
                      "port",     nullptr,    "tls=starttls&port=587",
                      nullptr};
const UrlSchemeRegistration kSmtpRegistration(kSmtp);

}  // namespace

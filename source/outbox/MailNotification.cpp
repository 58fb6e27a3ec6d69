// The mail channel as data: one message through CSMTPMail, with a Message-ID that stays
// the same on every attempt of an item (RFC 5322 3.6.4), so that a receiver can tell a
// message sent again from a new one.
#include <cstring>

#include "orvnotify/CSMTPMail.hpp"
#include "orvnotify/orvnotify_mail.h"
#include "source/notify/mail/SMTPMailImpl.hpp"
#include "source/outbox/DeliverySessions.hpp"
#include "source/outbox/Notification.hpp"
#include "source/util/oauth/OAuthProviders.hpp"

namespace {

const NotificationField kFields[] = {
    {"server", NotificationField::kText, true, 256, nullptr},
    {"port", NotificationField::kNumber, false, 65535, nullptr},
    {"from", NotificationField::kText, true, 0, nullptr},
    {"to", NotificationField::kText, true, 0, nullptr},
    {"subject", NotificationField::kText, false, 0, nullptr},
    {"message", NotificationField::kText, false, 0, nullptr},
    {"attach", NotificationField::kList, false, 0, nullptr},
    {"user", NotificationField::kText, false, 127, nullptr},
    {"password-file", NotificationField::kText, false, 0, nullptr},
    {"password-env", NotificationField::kText, false, 0, nullptr},
    {"auth", NotificationField::kChoice, false, 0, "auto|none|login|plain|cram-md5|xoauth2|oauthbearer"},
    // Where an OAuth2 access token comes from, never a token: it is fetched (or granted)
    // at each delivery.
    {"oauth-token-file", NotificationField::kText, false, 0, nullptr},
    {"oauth-token-command", NotificationField::kText, false, 0, nullptr},
    {"oauth-token-url", NotificationField::kText, false, 0, nullptr},
    {"oauth-provider", NotificationField::kChoice, false, 0, "microsoft|google"},
    {"oauth-client-id", NotificationField::kText, false, 0, nullptr},
    {"oauth-client-secret-file", NotificationField::kText, false, 0, nullptr},
    {"oauth-refresh-token-file", NotificationField::kText, false, 0, nullptr},
    {"oauth-scope", NotificationField::kText, false, 0, nullptr},
    {"charset", NotificationField::kText, false, 64, nullptr},
};

bool GivesToken(const CNotification& n) {
  for (const char* field : {"oauth-token-file", "oauth-token-command", "oauth-token-url", "oauth-provider"})
    if (n.Has(field)) return true;
  return false;
}

ORV_AuthMethod AuthMethod(const CNotification& n) {
  const std::string name = n.Text("auth", n.Has("user") ? "auto" : "none");
  if (name == "auto") return GivesToken(n) ? AUTH_OAUTH_AUTO : AUTH_LOGIN;
  if (name == "xoauth2") return AUTH_XOAUTH2;
  if (name == "oauthbearer") return AUTH_OAUTHBEARER;
  if (name == "login") return AUTH_LOGIN;
  if (name == "plain") return AUTH_PLAIN;
  if (name == "cram-md5") return AUTH_CRAM_MD5;
  return AUTH_NONE;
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

// The recipients through their server: messages to one mailbox stay in order, while
// other recipients of the same server need not wait behind a slow one.
std::string Destination(const CNotification& n) {
  return "mail:" + n.Text("server") + ":" + std::to_string(n.Number("port", 25)) + ":" + n.Text("to");
}

// One server, port and login: what may share an SMTP session.
std::string SessionKey(const CNotification& n) {
  return n.Text("server") + ":" + std::to_string(n.Number("port", 25)) + " as " + n.Text("user") + " by " +
         n.Text("auth", "");
}

// The mail over the worker's session to its server: opened on first use, then one
// transaction after another (the session sends RSET between them). A kept session the
// server dropped meanwhile fails at once: the mail goes again over a new one.
int DeliverInSession(const CNotification& n, const DeliveryContext& context, const std::string& password,
                     const std::string& attachments, DeliveryOutcome* outcome) {
  CSMTPMailImpl& smtp = *context.sessions->MailSession(SessionKey(n));
  const std::string charset = n.Text("charset");
  smtp.SetLoginUncut(n.Text("server"), n.Text("user"), password);
  smtp.SetPort(static_cast<unsigned short>(n.Number("port", 25)));
  smtp.SetAuthMethod(AuthMethod(n));
  smtp.SetCharset(charset.c_str());
  if (!smtp.SetMessageId(context.messageId.c_str()))
    return outcome->detail = "the kept Message-ID is not valid", ORV_MAIL_BAD_ARGUMENT;
  int rc = 0;
  for (int round = 0; round < 2; ++round) {
    const bool reused = smtp.IsSessionOpen();
    rc = reused ? 0 : smtp.OpenSession();
    if (rc == 0)
      rc = smtp.SendComposed(n.Text("from").c_str(), n.Text("to").c_str(), n.Text("subject").c_str(),
                             CrLfLines(n.Text("message")).c_str(), attachments.empty() ? nullptr : attachments.c_str(),
                             charset.empty() ? nullptr : charset.c_str());
    if (!(reused && rc == ORV_MAIL_IO_FAILED && !smtp.IsSessionOpen())) break;
  }
  outcome->status = smtp.LastReplyCode();
  if (rc != 0 && !smtp.ErrorMessage().empty()) outcome->detail = "refused recipients: " + smtp.ErrorMessage();
  return rc;
}

// The token source the item names, read afresh at each delivery; the worker's
// ORVNOTIFY_OAUTH_TOKEN when it names none. Texts point into the notification.
struct ItemToken {
  std::string value, tokenUrl, clientId, secretFile, refreshFile, scope;
  ORV_OAuthToken token{};
};

void TokenOf(const CNotification& n, ItemToken* item) {
  const oauth::Provider* provider = oauth::FindProvider(n.Text("oauth-provider"));
  item->token.from = n.Has("oauth-token-file")                             ? ORV_OAUTH_TOKEN_FILE
                     : n.Has("oauth-token-command")                        ? ORV_OAUTH_TOKEN_COMMAND
                     : n.Has("oauth-token-url") || provider != nullptr ? ORV_OAUTH_TOKEN_GRANT
                                                                           : ORV_OAUTH_TOKEN_ENV;
  item->value = n.Has("oauth-token-file") ? n.Text("oauth-token-file") : n.Text("oauth-token-command");
  item->tokenUrl = n.Text("oauth-token-url", provider != nullptr ? provider->tokenUrl : "");
  item->scope = n.Text("oauth-scope", provider != nullptr ? oauth::DefaultScope(*provider, n.Has("oauth-refresh-token-file")) : "");
  item->clientId = n.Text("oauth-client-id");
  item->secretFile = n.Text("oauth-client-secret-file");
  item->refreshFile = n.Text("oauth-refresh-token-file");
  item->token.value = item->value.c_str();
  item->token.tokenUrl = item->tokenUrl.c_str();
  item->token.clientId = item->clientId.c_str();
  item->token.clientSecretFile = item->secretFile.empty() ? nullptr : item->secretFile.c_str();
  item->token.refreshTokenFile = item->refreshFile.empty() ? nullptr : item->refreshFile.c_str();
  item->token.scope = item->scope.empty() ? nullptr : item->scope.c_str();
}

bool IsOAuth(ORV_AuthMethod method) {
  return method == AUTH_XOAUTH2 || method == AUTH_OAUTHBEARER || method == AUTH_OAUTH_AUTO;
}

int Deliver(const CNotification& n, const DeliveryContext& context, DeliveryOutcome* outcome) {
  std::string password, error;
  const ORV_AuthMethod method = AuthMethod(n);
  if (!IsOAuth(method) && !n.Secret("password", &password, &error)) {
    outcome->detail = error;
    return ORV_MAIL_BAD_ARGUMENT;
  }
  std::string attachments;
  for (const std::string& path : n.List("attach")) {
    // The mail object separates attachments with "|".
    if (path.find('|') != std::string::npos) return outcome->detail = "an attachment path holds '|'", ORV_MAIL_BAD_ARGUMENT;
    attachments += (attachments.empty() ? "" : "|") + path;
  }
  const std::string charset = n.Text("charset");
  // A kept session logs in once with the password; OAuth2 tokens are fetched for each mail.
  if (context.sessions != nullptr && !IsOAuth(method))
    return DeliverInSession(n, context, password, attachments, outcome);
  CSMTPMail mail(n.Text("server").c_str(), static_cast<short>(n.Number("port", 25)), charset.c_str());
  mail.SetUserName(n.Text("user").c_str());
  mail.SetPassword(password.c_str());
  mail.SetAuthMethod(method);
  ItemToken token;
  if (IsOAuth(method)) {
    TokenOf(n, &token);
    mail.SetOAuthToken(&token.token);
  }
  if (!context.messageId.empty() && !mail.SetMessageID(context.messageId.c_str()))
    return outcome->detail = "the kept Message-ID is not valid", ORV_MAIL_BAD_ARGUMENT;
  const int rc = mail.SendMail(n.Text("from").c_str(), n.Text("to").c_str(), n.Text("subject").c_str(),
                               CrLfLines(n.Text("message")).c_str(), attachments.empty() ? nullptr : attachments.c_str(),
                               charset.empty() ? nullptr : charset.c_str());
  outcome->status = mail.GetLastReplyCode();
  if (rc != 0 && std::strlen(mail.GetErrorMessage()) > 0)
    outcome->detail = std::string("refused recipients: ") + mail.GetErrorMessage();
  else if (rc != 0 && IsOAuth(method) && mail.GetLastReply()[0] != '\0')
    outcome->detail = mail.GetLastReply();  // the server's refusal or the token endpoint's reason
  return rc;
}

}  // namespace

const NotificationChannel& MailNotificationChannel() {
  static const NotificationChannel channel = {"mail", kFields, sizeof kFields / sizeof kFields[0], Destination, Deliver,
                                              ORV_MAIL_BAD_ARGUMENT};
  return channel;
}

// CSMTPMailImpl's OAuth2 login: SASL OAUTHBEARER (RFC 7628) or XOAUTH2 inside SMTP AUTH
// (RFC 4954) with the initial response, the error challenge answered and its 535 read,
// and one renewal of a refused cached token, on a new connection when the server has
// closed the old one.
#include "frame/DebugTrace.hpp"
#include "source/notify/mail/SMTPAuth.hpp"
#include "source/notify/mail/SMTPMailImpl.hpp"
#include "source/notify/mail/SMTPOAuth.hpp"
#include "source/util/text/Base64.hpp"

#include <openssl/crypto.h>

namespace {

const char kLabel[] = "CSMTPMailImpl::AuthOAuth";

// The text after "334 " of a reply's last line.
std::string ChallengeText(const std::string& reply) {
  std::string line = reply.substr(0, reply.find_last_not_of("\r\n") + 1);
  const size_t start = line.find_last_of('\n');
  if (start != std::string::npos) line.erase(0, start + 1);
  return line.size() > 4 ? line.substr(4) : "";
}

}  // namespace

bool CSMTPMailImpl::UsesOAuth() const {
  return m_ctx.method == AUTH_XOAUTH2 || m_ctx.method == AUTH_OAUTHBEARER || m_ctx.method == AUTH_OAUTH_AUTO;
}

int CSMTPMailImpl::FetchToken() {
  wipeToken();
  const int rc = m_tokenSource.Get(m_deadline, &m_token);
  if (rc != 0) {
    DebugTrace(ORV_TRACE_ERROR, kLabel, "no access token: %s\n", m_tokenSource.Failure().c_str());
    m_lastReply = m_tokenSource.Failure();
  }
  return rc;
}

void CSMTPMailImpl::wipeToken() {
  if (!m_token.empty()) OPENSSL_cleanse(&m_token[0], m_token.size());
  m_token.clear();
}

int CSMTPMailImpl::AuthOAuthOnce(bool bearer) {
  const std::string message =
      bearer ? smtp_oauth::OAuthBearerMessage(m_user, m_token) : smtp_oauth::XOAuth2Message(m_user, m_token);
  m_ctx.command = "AUTH";
  // The initial response carries everything: 235, or a 334 error challenge.
  m_ctx.authLast = true;
  std::string line = std::string("AUTH ") + (bearer ? "OAUTHBEARER " : "XOAUTH2 ") + Base64Of(message) + "\r\n";
  int rc = SendLine(line);
  OPENSSL_cleanse(&line[0], line.size());
  if (rc == 0) rc = RecvResponse();
  if (rc == 0 || m_ctx.lastCode != 334) return rc;
  // RFC 7628 3.2.2: the JSON status of the refusal; the client answers and the server
  // ends the exchange with its failure reply.
  const std::string detail = smtp_oauth::ErrorChallengeText(ChallengeText(m_reply.Text()));
  const std::string answer = smtp_oauth::ErrorChallengeAnswer(bearer);
  if ((rc = SendLine((answer.empty() ? "" : Base64Of(answer)) + "\r\n")) != 0) return rc;
  rc = RecvResponse();
  if (rc == 0) return ORV_MAIL_UNEXPECTED_REPLY;  // a 235 after an error challenge
  if (!detail.empty()) m_lastReply += " (" + detail + ")";
  return rc;
}

int CSMTPMailImpl::Reopen() {
  EndSession();
  int rc = Connect();
  if (rc == 0) rc = m_security == ORV_MAIL_STARTTLS ? UpgradeToTls() : Greet("EHLO");
  return rc;
}

int CSMTPMailImpl::AuthOAuth() {
  const std::string& offer = m_reply.Text();
  bool bearer = m_ctx.method == AUTH_OAUTHBEARER;
  if (m_ctx.method == AUTH_OAUTH_AUTO) {
    bearer = smtp_oauth::Offers(offer, "OAUTHBEARER");
    if (!bearer && !smtp_oauth::Offers(offer, "XOAUTH2")) return ORV_MAIL_AUTH_UNSUPPORTED;
  } else if (!smtp_oauth::Offers(offer, bearer ? "OAUTHBEARER" : "XOAUTH2")) {
    DebugTrace(ORV_TRACE_ERROR, kLabel, "the server does not offer %s\n", bearer ? "OAUTHBEARER" : "XOAUTH2");
    return ORV_MAIL_AUTH_UNSUPPORTED;
  }
  int rc = AuthOAuthOnce(bearer);
  // Only a cached token may have gone stale; one granted for this call is not asked for again.
  if (rc != ORV_MAIL_REFUSED || !m_tokenSource.CanRenew()) return rc;
  DebugTrace(ORV_TRACE_INFO, kLabel, "cached token refused (%s); asking for a new one\n", m_lastReply.c_str());
  const std::string refusal = m_lastReply;
  wipeToken();
  if (int renewed = m_tokenSource.Renew(m_deadline, &m_token)) {
    m_lastReply = refusal + "; " + m_tokenSource.Failure();
    return renewed;
  }
  rc = AuthOAuthOnce(bearer);
  if (rc == ORV_MAIL_IO_FAILED || rc == ORV_MAIL_TIMEOUT || rc == ORV_MAIL_UNEXPECTED_REPLY) {
    // The server ended the session after the refusal (a 421, or a close): a new one.
    DebugTrace(ORV_TRACE_INFO, kLabel, "logging in again on a new connection\n");
    rc = Reopen();
    if (rc == 0) rc = AuthOAuthOnce(bearer);
  }
  return rc;
}

// The AUTH mechanisms of the SMTP session (RFC 4954): LOGIN, PLAIN (RFC 4616) and
// CRAM-MD5 (RFC 2195), each tried with the login-name variants of SMTPAuth.hpp.
#include <algorithm>
#include <string>

#include "source/notify/mail/SMTPAuth.hpp"
#include "source/notify/mail/SMTPMailImpl.hpp"
#include "source/util/text/Base64.hpp"

bool CSMTPMailImpl::LoginName(int variant, std::string* name) const {
  // A full host name without a dot would only repeat variant 1.
  if (variant == 2 && m_ctx.fullHost == m_ctx.shortHost) return false;
  return smtp_auth::LoginName(m_user, m_ctx.shortHost, m_ctx.fullHost, variant, name);
}

int CSMTPMailImpl::AuthLogin(int variant) {
  std::string login;
  if (!LoginName(variant, &login)) return ORV_MAIL_REFUSED;
  m_ctx.command = "AUTH";
  m_ctx.authLast = false;
  if (int rc = SendLine("AUTH LOGIN\r\n")) return rc;
  if (int rc = RecvResponse()) return rc;
  if (int rc = SendLine(Base64Of(login) + "\r\n")) return rc;
  if (int rc = RecvResponse()) return rc;
  m_ctx.authLast = true;
  if (int rc = SendLine(Base64Of(m_password) + "\r\n")) return rc;
  return RecvResponse();
}

int CSMTPMailImpl::AuthPlain(int variant) {
  std::string authorization = m_user, authentication = m_user;
  switch (variant) {
    case 0:
      if (m_user.find('@') == std::string::npos) return ORV_MAIL_REFUSED;
      authorization = m_user.substr(0, m_user.find('@'));
      break;
    case 1: break;
    case 2:
    case 3:
      if (!LoginName(variant - 1, &authentication)) return ORV_MAIL_REFUSED;
      break;
    default: return ORV_MAIL_REFUSED;
  }
  m_ctx.command = "AUTH";
  m_ctx.authLast = true;  // the initial response carries everything
  if (int rc = SendLine("AUTH PLAIN " + smtp_auth::PlainArgument(authorization, authentication, m_password) + "\r\n"))
    return rc;
  return RecvResponse();
}

int CSMTPMailImpl::AuthCramMd5(int variant) {
  std::string login;
  if (!LoginName(variant, &login)) return ORV_MAIL_REFUSED;
  m_ctx.command = "AUTH";
  m_ctx.authLast = false;
  m_ctx.challenge.clear();
  if (int rc = SendLine("AUTH CRAM-MD5\r\n")) return rc;
  if (int rc = RecvResponse()) return rc;
  m_ctx.authLast = true;
  std::string challenge = smtp_auth::DecodeChallenge(m_ctx.challenge);
  // The challenge counts up to its first zero byte, as a text.
  challenge.resize(std::min(challenge.size(), challenge.find('\0')));
  if (int rc = SendLine(smtp_auth::CramMd5Answer(login, m_password, challenge) + "\r\n")) return rc;
  return RecvResponse();
}

int CSMTPMailImpl::Authenticate() {
  int (CSMTPMailImpl::*mechanism)(int) = nullptr;
  int variants = 0;
  switch (m_ctx.method) {
    case AUTH_LOGIN: mechanism = &CSMTPMailImpl::AuthLogin, variants = 3; break;
    case AUTH_PLAIN: mechanism = &CSMTPMailImpl::AuthPlain, variants = 4; break;
    case AUTH_CRAM_MD5: mechanism = &CSMTPMailImpl::AuthCramMd5, variants = 3; break;
    case AUTH_XOAUTH2:
    case AUTH_OAUTHBEARER:
    case AUTH_OAUTH_AUTO: return AuthOAuth();
    default: return 0;
  }
  int rc = 0;
  for (int variant = 0; variant < variants; ++variant) {
    rc = (this->*mechanism)(variant);
    if (rc == 0) break;
  }
  return rc;
}

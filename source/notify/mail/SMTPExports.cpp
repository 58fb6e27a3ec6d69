// The C e-mail exports: each call makes its own CSMTPMail with the process-wide
// time-out, sends one message and copies the refused recipients on failure.
#include <atomic>
#include <cstring>
#include <string>

#include "frame/ExportEdge.hpp"
#include "orvnotify/CSMTPMail.hpp"
#include "source/notify/mail/SMTPMailImpl.hpp"

namespace {

// Process-wide default of later calls; the last writer wins.
std::atomic<int> g_mailTimeoutMs{CSMTPMailImpl::kDefaultTimeoutMs};

// The refused recipients, then the server's own words when a refusal (a 4yz or 5yz
// reply, RFC 5321 4.2.1) decided the send.
void CopyError(const CSMTPMail& mail, char* buffer, unsigned size) {
  if (buffer == nullptr || size <= 1) return;
  std::string text = mail.GetErrorMessage();
  const char* reply = mail.GetLastReply();
  // A token endpoint's failure is not a server reply, but it is what decided the send.
  const int code = mail.GetLastReplyCode();
  const bool tokenFailure = code == 0 && reply[0] != '\0';
  if (reply[0] == '4' || reply[0] == '5' || tokenFailure) text += std::string("; server said: ") + reply;
  std::strncpy(buffer, text.c_str(), size - 1);
  buffer[size - 1] = '\0';
}

template <class Send>
int SendOne(const char* server, unsigned short port, const char* user, const char* password, ORV_AuthMethod method,
            bool withAuth, char* errorBuffer, unsigned errorBufferSize, Send send,
            ORV_MailSecurity security = ORV_MAIL_PLAIN, const ORV_OAuthToken* token = nullptr) {
  return ExportEdge(ORV_MAIL_NO_MEMORY, [&] {
    CSMTPMail mail(server, static_cast<short>(port), nullptr);
    mail.SetSecurity(security);
    if (withAuth) {
      mail.SetUserName(user);
      mail.SetPassword(password);
      mail.SetAuthMethod(method);
      mail.SetOAuthToken(token);
    }
    mail.SetTimeout(g_mailTimeoutMs.load());
    int rc = send(mail);
    if (rc != 0) CopyError(mail, errorBuffer, errorBufferSize);
    return rc;
  });
}

}  // namespace

// The exchange stores the new value and returns the old one in a single atomic step, so a caller
// can put the earlier default back later.
extern "C" ORVNOTIFY_API int SetEMailTimeout(int ms) { return g_mailTimeoutMs.exchange(ms); }

extern "C" ORVNOTIFY_API int SendEMail(const char* server, unsigned short port, const char* subject, const char* from,
                                       const char* to, const char* message, const char* attachments,
                                       const char* charset, char* errorBuffer, unsigned errorBufferSize) {
  // The lambda may capture the parameters by reference because SendOne runs it before returning.
  return SendOne(server, port, nullptr, nullptr, AUTH_NONE, false, errorBuffer, errorBufferSize,
                 [&](CSMTPMail& mail) { return mail.SendMail(from, to, subject, message, attachments, charset); });
}

extern "C" ORVNOTIFY_API int SendEMailEx(const char* server, unsigned short port, const char* user,
                                         const char* password, ORV_AuthMethod method, const char* subject,
                                         const char* from, const char* to, const char* message,
                                         const char* attachments, const char* charset, char* errorBuffer,
                                         unsigned errorBufferSize) {
  return SendOne(server, port, user, password, method, true, errorBuffer, errorBufferSize,
                 [&](CSMTPMail& mail) { return mail.SendMail(from, to, subject, message, attachments, charset); });
}

// The record arrives by value. SendRecord replaces null texts and zero lengths in it, and those
// changes stay in this copy, not in the caller's record.
extern "C" ORVNOTIFY_API int SendEMailEx2(const char* server, unsigned short port, const char* user,
                                          const char* password, ORV_AuthMethod method, ORV_MailStruct mail,
                                          int* conversionError, char* errorBuffer, unsigned errorBufferSize) {
  return SendOne(server, port, user, password, method, true, errorBuffer, errorBufferSize,
                 [&](CSMTPMail& object) { return object.SendMail(mail, conversionError); });
}

extern "C" ORVNOTIFY_API int SendEMailSecure(const char* server, unsigned short port, ORV_MailSecurity security,
                                             const char* user, const char* password, ORV_AuthMethod method,
                                             ORV_MailStruct mail, int* conversionError, char* errorBuffer,
                                             unsigned errorBufferSize) {
  // A C caller can pass any integer as the enum, so the value is checked before an object exists.
  // This return leaves errorBuffer and conversionError unwritten.
  if (security != ORV_MAIL_PLAIN && security != ORV_MAIL_STARTTLS && security != ORV_MAIL_TLS)
    return ORV_MAIL_BAD_ARGUMENT;
  return SendOne(
      server, port, user, password, method, true, errorBuffer, errorBufferSize,
      [&](CSMTPMail& object) { return object.SendMail(mail, conversionError); }, security);
}

extern "C" ORVNOTIFY_API int SendEMailOAuth(const char* server, unsigned short port, ORV_MailSecurity security,
                                            const char* user, const ORV_OAuthToken* token, ORV_AuthMethod method,
                                            ORV_MailStruct mail, int* conversionError, char* errorBuffer,
                                            unsigned errorBufferSize) {
  if (security != ORV_MAIL_PLAIN && security != ORV_MAIL_STARTTLS && security != ORV_MAIL_TLS)
    return ORV_MAIL_BAD_ARGUMENT;
  if (token == nullptr || user == nullptr || *user == '\0' ||
      (method != AUTH_XOAUTH2 && method != AUTH_OAUTHBEARER && method != AUTH_OAUTH_AUTO))
    return ORV_MAIL_BAD_ARGUMENT;
  return SendOne(
      server, port, user, nullptr, method, true, errorBuffer, errorBufferSize,
      [&](CSMTPMail& object) { return object.SendMail(mail, conversionError); }, security, token);
}

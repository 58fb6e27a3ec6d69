// CSMTPChannelImpl: the settings of one e-mail channel (sender and recipients in
// header form, server, credentials, charsets, time-out) and the result of its last
// failed send, with the refused recipients and the server's reply. The pooled
// CSMTPSender does the sending.
#pragma once

#include <string>
#include <vector>

#include "frame/BaseChannel.hpp"
#include "orvnotify/orvnotify_mail.h"
#include "source/notify/mail/SMTPTokenSource.hpp"

class CSMTPSender;

class CSMTPChannelImpl : public CBaseChannel {
 public:
  explicit CSMTPChannelImpl(CSMTPSender* sender);

  // Sender and recipients ("," separated) into their header forms.
  void SetAddresses(const char* from, unsigned fromLength, const char* to, unsigned toLength);
  bool IsReady() const { return !m_from.empty() && !m_recipients.empty(); }
  // 0, or the failure's code, which also stays the last result (RecvResponse).
  int SendMail(const char* subject, unsigned subjectLength, const char* message, unsigned messageLength,
               const char* attachments);
  void SetTimeout(int seconds) { m_timeout = seconds > 0 ? seconds : kDefaultTimeoutSeconds; }
  void SetAuth(ORV_AuthMethod method, const char* user, const char* password);
  void SetCharsets(const char* textCharset, const char* mailCharset);

  CSMTPSender* Sender() const;

  ORV_AuthMethod m_method = AUTH_NONE;
  ORV_MailSecurity m_security = ORV_MAIL_PLAIN;
  CSMTPTokenSource m_tokenSource;  // each send's session takes a copy
  std::string m_server;
  unsigned short m_port = 25;
  std::string m_from;                     // display part, then "<address>"
  std::vector<std::string> m_recipients;  // each in the same form
  std::string m_user, m_password;
  std::string m_textCharset = "us-ascii";
  std::string m_mailCharset = "us-ascii";
  // Of the last send: the refused recipients ("," separated) and the deciding reply.
  std::string m_refusedRecipients, m_lastReply;

 private:
  std::string Prepare(const std::string& text) const;
  std::string HeaderForm(const std::string& text) const;
};

// CSMTPSender: the pooled SMTP sender of the e-mail channels (pool slot 0). Each send
// is one session of the library's SMTP client (CSMTPMailImpl: STARTTLS, AUTH, time
// budget, result codes) carrying the channel's multipart/mixed message (RFC 2045, RFC
// 2046). It keeps nothing between sends, so channels on different threads may send
// through it at once.
#pragma once

#include <string>

#include "frame/BaseSender.hpp"

class CSMTPChannelImpl;

class CSMTPSender : public CBaseSender {
 public:
  CSMTPSender() = default;
  bool accquire() override { return true; }
  bool release() override { return true; }

  // One complete send: 0, or the mail code of the failure (ORV_MAIL_BAD_TO when some
  // recipients were refused and the others got the message).
  int Send(CSMTPChannelImpl& channel, const char* subject, unsigned subjectLength, const char* message,
           unsigned messageLength, const char* attachments);

 private:
  static int WriteMessage(const CSMTPChannelImpl& channel, int identity, const std::string& subjectLine,
                          std::string text, const std::string& attachments, class CSMTPDataSink& sink);
};

// Creates the pooled sender on first use; true when slot 0 holds it.
bool CreateSMTPSender();

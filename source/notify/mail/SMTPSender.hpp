// CSMTPSender: the pooled SMTP sender of the e-mail channels (pool slot 0). Each send
// is one session on a socket of its own (RFC 5321, AUTH after RFC 4954) with a
// multipart/mixed message (RFC 2045, RFC 2046). It keeps nothing between sends, so
// channels on different threads may send through it at once.
#pragma once

#include <string>

#include "frame/BaseSender.hpp"

class CSMTPChannelImpl;
class OrvSocket;

class CSMTPSender : public CBaseSender {
 public:
  CSMTPSender() = default;
  bool accquire() override { return true; }
  bool release() override { return true; }

  // One complete send; connection-stage failures go to the channel's last result and
  // give 0.
  int Send(CSMTPChannelImpl& channel, const char* subject, unsigned subjectLength, const char* message,
           unsigned messageLength, const char* attachments);
};

// Creates the pooled sender on first use; true when slot 0 holds it.
bool CreateSMTPSender();

// Several messages over one SMTP connection: open once, RSET between the messages
// (RFC 5321 4.1.1.5), QUIT at the end; each message within its own time-out.
#include "source/notify/mail/SMTPMailImpl.hpp"

int CSMTPMailImpl::OpenSession() {
  if (m_sessionOpen) return 0;
  StartSend();
  if (!m_socket) return ORV_MAIL_NO_MEMORY;
  m_deadline = Deadline::In(m_timeout);
  int rc = UsesOAuth() ? FetchToken() : 0;
  if (rc == 0) rc = Connect();
  if (rc == 0) rc = Hello();
  wipeToken();
  if (rc != 0) {
    QuitAfterFailure(rc);
    EndSession();
    return Finish(rc);
  }
  m_sessionOpen = true;
  m_messagesInSession = 0;
  return 0;
}

// One message of an open session: its own time budget; RSET before it unless it is the
// first. A failure that leaves the connection unusable ends the session.
int CSMTPMailImpl::NextInSession() {
  m_deadline = Deadline::In(m_timeout);
  if (m_messagesInSession++ == 0) return 0;
  m_ctx.command = "RSET";
  int rc = SendLine("RSET\r\n");
  return rc == 0 ? RecvResponse() : rc;
}

void CSMTPMailImpl::EndSessionIfBroken(int rc) {
  if (rc == ORV_MAIL_TIMEOUT || rc == ORV_MAIL_IO_FAILED || m_ctx.lastCode == 421) EndSession();
}

int CSMTPMailImpl::SendInSession(const char* charset) {
  int rc = NextInSession();
  if (rc == 0) rc = Transaction(charset);
  EndSessionIfBroken(rc);
  return rc;
}

int CSMTPMailImpl::CloseSession() {
  if (!m_sessionOpen) return 0;
  m_deadline = Deadline::In(m_timeout);
  int rc = Quit();
  EndSession();
  return rc;
}

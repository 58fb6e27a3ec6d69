// The envelope of one message (RFC 5321 3.3): MAIL FROM, a RCPT TO per recipient, DATA;
// one command at a time, or all in one write where the server offers PIPELINING
// (RFC 2920).
#include <string>
#include <vector>

#include "source/notify/mail/SMTPMailImpl.hpp"

int CSMTPMailImpl::MailFrom() {
  m_ctx.command = "FROM";
  if (int rc = SendLine("MAIL FROM: " + m_addresses.envelopeFrom + "\r\n")) return rc;
  return RecvResponse();
}

std::vector<std::string> CSMTPMailImpl::EnvelopeRecipients() const {
  std::vector<std::string> entries;
  const std::string& list = m_addresses.envelopeTo;
  for (size_t start = 0; start <= list.size();) {
    const size_t comma = list.find(',', start);
    entries.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return entries;
}

// Each recipient on its own (RFC 5321 3.3): a 4yz or 5yz reply refuses that one
// recipient and the others still get the message; 421 closes the whole session. 0, or
// the code that ends the transaction.
int CSMTPMailImpl::TallyRecipient(int rc, const std::string& entry, RecipientTally* tally) {
  const int code = m_ctx.lastCode;
  if (rc == 0) {
    tally->accepted = true;
    return 0;
  }
  if (rc == ORV_MAIL_TIMEOUT || rc == ORV_MAIL_IO_FAILED || code == 421 || code < 400 || code >= 600)
    return code == 421 ? ORV_MAIL_DEFERRED : rc;
  if (m_refusedReply.empty()) m_refusedReply = m_lastReply;
  if (!m_errorMessage.empty()) m_errorMessage += ",";
  m_errorMessage += entry;
  m_refused = true;
  tally->permanent = tally->permanent || code >= 500;
  tally->lastReply = m_lastReply;
  tally->lastCode = code;
  return 0;
}

// Every recipient refused: nothing was delivered, which -4000022 (delivered to the
// others) must not suggest; refused for now only when no refusal was permanent.
int CSMTPMailImpl::NoRecipient(const RecipientTally& tally) {
  m_lastReply = tally.lastReply;  // the refusal decides, not what came after it
  m_ctx.lastCode = tally.lastCode;
  return tally.permanent ? ORV_MAIL_REFUSED : ORV_MAIL_DEFERRED;
}

int CSMTPMailImpl::RcptTo() {
  m_ctx.command = "RCPT";
  m_errorMessage.clear();
  RecipientTally tally;
  for (const std::string& entry : EnvelopeRecipients()) {
    if (int rc = SendLine("RCPT TO: " + entry + "\r\n")) return rc;
    if (int rc = TallyRecipient(RecvResponse(), entry, &tally)) return rc;
  }
  return tally.accepted ? 0 : NoRecipient(tally);
}

// RFC 2920: MAIL, every RCPT and DATA go in one write and the replies are read in their
// order after it, so the envelope costs one round trip. Every reply is read whatever
// came before it, so the session stays in step for what follows (QUIT, RSET); a DATA
// answered 354 although nobody was accepted gets the end of data at once, so that no
// message goes out.
int CSMTPMailImpl::PipelinedEnvelope() {
  const std::vector<std::string> recipients = EnvelopeRecipients();
  std::string batch = "MAIL FROM: " + m_addresses.envelopeFrom + "\r\n";
  for (const std::string& entry : recipients) batch += "RCPT TO: " + entry + "\r\n";
  batch += "DATA\r\n";
  m_ctx.command = "FROM";
  if (int rc = SendLine(batch)) return rc;
  const int mailRc = RecvResponse();
  if (mailRc == ORV_MAIL_TIMEOUT || mailRc == ORV_MAIL_IO_FAILED) return mailRc;
  const std::string mailReply = m_lastReply;
  const int mailCode = m_ctx.lastCode;
  m_ctx.command = "RCPT";
  m_errorMessage.clear();
  RecipientTally tally;
  for (const std::string& entry : recipients) {
    const int rc = RecvResponse();
    if (rc == ORV_MAIL_TIMEOUT || rc == ORV_MAIL_IO_FAILED) return rc;
    if (mailRc != 0) continue;  // answers to a transaction the server never opened
    if (int ended = TallyRecipient(rc, entry, &tally)) return ended;
  }
  m_ctx.command = "DATA";
  const int dataRc = RecvResponse();
  if (dataRc == ORV_MAIL_TIMEOUT || dataRc == ORV_MAIL_IO_FAILED) return dataRc;
  if (mailRc == 0 && tally.accepted) return dataRc;
  if (m_ctx.lastCode == 354) {
    m_ctx.command = "END";
    if (int rc = SendLine(".\r\n")) return rc;
    RecvResponse();
  }
  if (mailRc == 0) return NoRecipient(tally);
  m_lastReply = mailReply;
  m_ctx.lastCode = mailCode;
  return mailRc;
}

int CSMTPMailImpl::DataCommand() {
  m_ctx.command = "DATA";
  if (int rc = SendLine("DATA\r\n")) return rc;
  return RecvResponse();
}

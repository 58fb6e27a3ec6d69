// The ways into one SMTP send: a composed message, ready-made data, data from a reader,
// the channel's written message and the record form; each checks its arguments before any
// connection is made.
#include <cstring>
#include <string>
#include <utility>

#include "frame/DebugTrace.hpp"
#include "source/notify/mail/SMTPCharset.hpp"
#include "source/notify/mail/SMTPLimits.hpp"
#include "source/notify/mail/SMTPMailImpl.hpp"
#include "source/notify/mail/SMTPAddress.hpp"
#include "source/notify/mail/SMTPComposer.hpp"
#include "source/notify/mail/SMTPMimeText.hpp"
#include "source/util/text/TextHelpers.hpp"

namespace {

size_t MeasuredLength(const char* text, int length) {
  return text == nullptr ? 0 : length > 0 ? static_cast<size_t>(length) : std::strlen(text);
}

bool ContainsLineBreak(const char* text) { return text != nullptr && std::strpbrk(text, "\r\n") != nullptr; }

}  // namespace

namespace {

// Converts one record text into the mail charset (a buffer of 4 x length + 1 bytes),
// keeping the first conversion failure.
std::string ConvertField(const char* label, const char* text, size_t length, const char* from, const char* to,
                         int* firstError) {
  DebugTrace(ORV_TRACE_INFO, "CSMTPMailImpl::SendOneMail2", ">>>> charset conversion <%s>\n", label);
  std::string converted;
  int rc = ConvertMailText(std::string(text, length), from, to, 4 * length + 1, &converted);
  if (rc != 0 && *firstError == 0) *firstError = rc;
  return converted;
}

}  // namespace

int CSMTPMailImpl::SendOneMail2(ORV_MailStruct& mail, int* conversionError) {
  int firstError = 0;
  const char* charset = mail.mailCharset != nullptr ? mail.mailCharset : m_charset.c_str();
  std::string from = ConvertField("FROM", mail.from, static_cast<size_t>(mail.fromLen), mail.fromCharset, charset, &firstError);
  std::string to = ConvertField("TO", mail.to, static_cast<size_t>(mail.toLen), mail.toCharset, charset, &firstError);
  m_compose.subject = ConvertField("SUBJECT", mail.subject, static_cast<size_t>(mail.subjectLen), mail.subjectCharset,
                                   charset, &firstError);
  m_compose.message = ConvertField("MESSAGE", mail.message, static_cast<size_t>(mail.messageLen), mail.messageCharset,
                                   charset, &firstError);
  m_compose.attachmentPaths.clear();
  m_compose.attachmentNames.clear();
  if (mail.attachments != nullptr && mail.attachments[0] != '\0') {
    size_t length = MeasuredLength(mail.attachments, mail.attachmentsLen);
    m_compose.attachmentNames =
        ConvertField("ATTACHMENT", mail.attachments, length, mail.attachmentsCharset, charset, &firstError);
    m_compose.attachmentPaths.assign(mail.attachments, length);
  }
  if (conversionError != nullptr) *conversionError = firstError;
  m_mode = kCompose;
  // A converted text may have gained a line break; it must not reach the envelope.
  if (HasLineBreak(from) || HasLineBreak(to) || !ParseMailAddresses(from, to, charset, &m_addresses)) {
    DebugTrace(ORV_TRACE_ERROR, "CSMTPMailImpl::SendOneMail2", "cannot parse the sender or the recipients\n");
    return ORV_MAIL_BAD_FROM;
  }
  m_compose.headerFrom = m_addresses.headerFrom;
  m_compose.headerTo = m_addresses.headerTo;
  if (int rc = CheckPaths()) return rc;
  return Transaction(charset);
}

bool CSMTPMailImpl::SetMessageId(const char* id) {
  const std::string text = id != nullptr ? id : "";
  // RFC 5322 3.6.4: id-left "@" id-right of printable characters, no brackets or blanks.
  if (text.size() > 250) return false;
  for (char c : text)
    if (c <= ' ' || c > '~' || c == '<' || c == '>') return false;
  if (!text.empty() && text.find('@') == std::string::npos) return false;
  m_compose.messageId = text;
  return true;
}

bool CSMTPMailImpl::AddHeaderField(const std::string& line) {
  std::string reason;
  if (!CheckExtraHeader(line, &reason)) {
    DebugTrace(ORV_TRACE_ERROR, "CSMTPMailImpl::AddHeaderField", "%s\n", reason.c_str());
    return false;
  }
  m_compose.extraHeaders.push_back(line);
  return true;
}

// Cc recipients join the envelope and the Cc field, Bcc recipients the envelope only.
bool CSMTPMailImpl::AddCopies(const char* from, const char* charset) {
  m_compose.headerCc.clear();
  for (const std::string* list : {&m_cc, &m_bcc}) {
    if (list->empty()) continue;
    SMTPAddresses copies;
    if (HasLineBreak(*list) || !ParseMailAddresses(from, *list, charset, &copies)) return false;
    m_addresses.envelopeTo += "," + copies.envelopeTo;
    if (list == &m_cc) m_compose.headerCc = copies.headerTo;
  }
  return true;
}

int CSMTPMailImpl::SendComposed(const char* from, const char* to, const char* subject, const char* message,
                                const char* attachments, const char* charset) {
  StartSend();
  if (from == nullptr || to == nullptr || subject == nullptr || message == nullptr) return ORV_MAIL_BAD_ARGUMENT;
  const char* cs = charset != nullptr ? charset : m_charset.c_str();
  if (ContainsLineBreak(from) || ContainsLineBreak(to) || !IsMailCharsetName(cs)) {
    DebugTrace(ORV_TRACE_ERROR, "CSMTPMailImpl::SendMail", "line break in the sender or recipients, or a bad charset name\n");
    return ORV_MAIL_BAD_ARGUMENT;
  }
  // Text labelled UTF-8 must be UTF-8: a reader would show garbage, or refuse it.
  const char* effective = *cs != '\0' ? cs : DefaultMailCharset();
  if (IsUtf8CharsetName(effective)) {
    for (const char* text : {from, to, subject, message, m_cc.c_str(), m_bcc.c_str(), m_compose.html.c_str()})
      if (!IsValidUtf8(text, std::strlen(text))) {
        DebugTrace(ORV_TRACE_ERROR, "CSMTPMailImpl::SendMail", "a text is not valid UTF-8\n");
        return ORV_MAIL_BAD_TEXT;
      }
  }
  m_mode = kCompose;
  m_compose.subject = subject;
  m_compose.message = message;
  m_compose.attachmentPaths = m_compose.attachmentNames = attachments != nullptr ? attachments : "";
  if (!ParseMailAddresses(from, to, cs, &m_addresses) || !AddCopies(from, cs)) return ORV_MAIL_BAD_ARGUMENT;
  m_compose.headerFrom = m_addresses.headerFrom;
  m_compose.headerTo = m_addresses.headerTo;
  return SendMail(cs);
}

int CSMTPMailImpl::SendRaw(const char* from, const char* to, const char* data, unsigned long length) {
  StartSend();
  if (from == nullptr || to == nullptr || data == nullptr || length == 0) return ORV_MAIL_BAD_ARGUMENT;
  if (ContainsLineBreak(from) || ContainsLineBreak(to)) return ORV_MAIL_BAD_ARGUMENT;
  m_mode = kRaw;
  m_rawData = data;
  m_rawLength = length;
  if (!ParseMailAddresses(from, to, nullptr, &m_addresses)) return ORV_MAIL_BAD_ARGUMENT;
  return SendMail(nullptr);
}

int CSMTPMailImpl::SendFromReader(const char* from, const char* to, ORV_MailReader reader, void* context) {
  StartSend();
  if (from == nullptr || to == nullptr || reader == nullptr) return ORV_MAIL_BAD_ARGUMENT;
  if (ContainsLineBreak(from) || ContainsLineBreak(to)) return ORV_MAIL_BAD_ARGUMENT;
  m_mode = kCallback;
  m_reader = reader;
  m_readerContext = context;
  if (!ParseMailAddresses(from, to, nullptr, &m_addresses)) return ORV_MAIL_BAD_ARGUMENT;
  return SendMail(nullptr);
}

int CSMTPMailImpl::SendWritten(const std::string& envelopeFrom, const std::string& envelopeTo,
                               MessageWriter writer) {
  StartSend();
  if (HasLineBreak(envelopeFrom) || HasLineBreak(envelopeTo) || !writer) return ORV_MAIL_BAD_ARGUMENT;
  m_mode = kWriter;
  m_writer = std::move(writer);
  m_addresses = SMTPAddresses();
  m_addresses.envelopeFrom = envelopeFrom;
  m_addresses.envelopeTo = envelopeTo;
  return SendMail(nullptr);
}

int CSMTPMailImpl::SendRecord(ORV_MailStruct& mail, int* conversionError) {
  StartSend();
  if (mail.subject == nullptr) mail.subject = "";
  if (mail.message == nullptr) mail.message = "";
  if (mail.from == nullptr || mail.fromLen < 0 || mail.to == nullptr || mail.toLen < 0 || mail.subjectLen < 0 ||
      mail.messageLen < 0 || mail.attachmentsLen < 0)
    return ORV_MAIL_BAD_ARGUMENT;
  // A charset left zero (null or "") is the locale's, as for the other sends: a zeroed
  // record is a message in the locale's charset, not an invalid argument.
  for (const char** cs : {&mail.fromCharset, &mail.toCharset, &mail.subjectCharset, &mail.messageCharset,
                          &mail.mailCharset, &mail.attachmentsCharset})
    if (*cs == nullptr || **cs == '\0') *cs = DefaultMailCharset();
  for (const char* cs : {mail.fromCharset, mail.toCharset, mail.subjectCharset, mail.messageCharset, mail.mailCharset,
                         mail.attachmentsCharset})
    if (std::strlen(cs) > static_cast<size_t>(smtp_limits::kCharsetNameMax) || !IsMailCharsetName(cs)) {
      DebugTrace(ORV_TRACE_ERROR, "CSMTPMailImpl::SendRecord", "not a charset name: %s\n", cs);
      return ORV_MAIL_BAD_ARGUMENT;
    }
  if (mail.fromLen == 0) mail.fromLen = static_cast<int>(std::strlen(mail.from));
  if (mail.toLen == 0) mail.toLen = static_cast<int>(std::strlen(mail.to));
  if (mail.subjectLen == 0) mail.subjectLen = static_cast<int>(std::strlen(mail.subject));
  if (mail.messageLen == 0) mail.messageLen = static_cast<int>(std::strlen(mail.message));
  if (std::memchr(mail.from, '\r', static_cast<size_t>(mail.fromLen)) || std::memchr(mail.from, '\n', static_cast<size_t>(mail.fromLen)) ||
      std::memchr(mail.to, '\r', static_cast<size_t>(mail.toLen)) || std::memchr(mail.to, '\n', static_cast<size_t>(mail.toLen))) {
    DebugTrace(ORV_TRACE_ERROR, "CSMTPMailImpl::SendOneMail2", "line break in the sender or recipients\n");
    return ORV_MAIL_BAD_ARGUMENT;
  }
  const struct {
    const char* text;
    int length;
    const char* charset;
  } fields[] = {{mail.from, mail.fromLen, mail.fromCharset},
                {mail.to, mail.toLen, mail.toCharset},
                {mail.subject, mail.subjectLen, mail.subjectCharset},
                {mail.message, mail.messageLen, mail.messageCharset}};
  for (const auto& f : fields)
    if (IsUtf8CharsetName(f.charset) && !IsValidUtf8(f.text, static_cast<size_t>(f.length))) {
      DebugTrace(ORV_TRACE_ERROR, "CSMTPMailImpl::SendOneMail2", "a text is not valid UTF-8\n");
      return ORV_MAIL_BAD_TEXT;
    }
  if (m_sessionOpen) {
    int rc = NextInSession();
    if (rc == 0) rc = SendOneMail2(mail, conversionError);
    EndSessionIfBroken(rc);
    return Finish(rc);
  }
  int rc = Open();
  if (rc != 0) return Finish(rc);
  rc = SendOneMail2(mail, conversionError);
  if (rc == 0 || rc == ORV_MAIL_BAD_TO) Close();
  else {
    QuitAfterFailure(rc);
    EndSession();
  }
  return Finish(rc);
}

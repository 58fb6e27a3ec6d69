// CSMTPSender: the e-mail channel's message (RFC 2045/2046 MIME, RFC 2047 words), sent
// through the library's one SMTP session (CSMTPMailImpl).
#include "source/notify/mail/SMTPSender.hpp"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "frame/DebugTrace.hpp"
#include "frame/SenderPool.hpp"
#include "orvnotify/orvnotify_mail.h"
#include "source/notify/mail/SMTPAuth.hpp"
#include "source/notify/mail/SMTPChannelImpl.hpp"
#include "source/notify/mail/SMTPCharset.hpp"
#include "source/notify/mail/SMTPComposer.hpp"
#include "source/notify/mail/SMTPMailImpl.hpp"
#include "source/notify/mail/SMTPHeaderFold.hpp"
#include "source/notify/mail/SMTPLimits.hpp"
#include "source/notify/mail/SMTPMessageId.hpp"
#include "source/notify/mail/SMTPMimeText.hpp"
#include "source/util/text/ByteString.hpp"
#include "source/util/text/Random.hpp"
#include "source/util/text/TextHelpers.hpp"

// Sends one channel message as a single SMTP session, through one pooled sender object.
// CreateSMTPSender fills the pool slot under a static lock, and its factory yields null when
// memory runs out. Send checks and converts the input, builds the envelope and configures a local
// session, which calls back into WriteMessage for the content. WriteMessage streams headers, text
// part, attachments and closing delimiter to the sink, stopping at the first non-zero code. The
// outcome is stored in the channel, so one channel must not run two sends at once.
bool CreateSMTPSender() {
  static CCriticalSection lock("SDR_SMTP");
  return PoolFill(kSlotSMTP, lock, [] { return static_cast<CBaseSender*>(new (std::nothrow) CSMTPSender); });
}

namespace {

const char kLabel[] = "CSMTPSender::Send";

// Closes the attachment on every way out of the loop, early returns included. A unique_ptr does
// not call its deleter for null, so a failed fopen is no problem.
struct FileClose {
  void operator()(FILE* f) const { std::fclose(f); }
};

// The envelope form of a header-form address: from its first "<" on.
std::string EnvelopeForm(const std::string& headerForm) {
  // "Name <box>" gives "<box>"; text without a bracket is returned whole.
  const size_t bracket = headerForm.find('<');
  return bracket == std::string::npos ? headerForm : headerForm.substr(bracket);
}

// Milliseconds of a time-out in seconds, without overflow.
int TimeoutMs(int seconds) { return seconds > INT_MAX / 1000 ? INT_MAX : seconds * 1000; }

}  // namespace

int CSMTPSender::Send(CSMTPChannelImpl& channel, const char* subject, unsigned subjectLength, const char* message,
                      unsigned messageLength, const char* attachments) {
  const std::string& textCharset = channel.m_textCharset;
  const std::string& mailCharset = channel.m_mailCharset;
  // A null pointer counts as empty text whatever its length says, since a std::string must not be
  // built from null.
  const std::string subjectText(subject != nullptr ? subject : "", subject != nullptr ? subjectLength : 0);
  const std::string text(message != nullptr ? message : "", message != nullptr ? messageLength : 0);
  // Text said to be UTF-8 must be UTF-8, as on the mail object's paths.
  if (IsUtf8CharsetName(textCharset.c_str()) &&
      (!IsValidUtf8(subjectText.data(), subjectText.size()) || !IsValidUtf8(text.data(), text.size())))
    return ORV_MAIL_BAD_TEXT;

  // In a us-ascii message the subject goes out as it is: a line break in it would
  // start a header of the caller's making.
  std::string subjectLine;
  // The conversion comes before the line break test, so the test sees the characters that would
  // really go into the header.
  ConvertMailText(subjectText, textCharset.c_str(), mailCharset.c_str(), 4 * subjectText.size() + 1, &subjectLine);
  if (mailCharset == "us-ascii") {
    if (subjectLine.find_first_of("\r\n") != std::string::npos) return ORV_MAIL_BAD_ARGUMENT;
  } else {
    subjectLine = FoldableSubject(subjectLine, mailCharset.c_str());
  }

  // The sender must be in bracket form, and the test on the channel's own text rejects it before
  // any session exists. Recipients are not tested here.
  std::string from = EnvelopeForm(channel.m_from), to;
  if (channel.m_from.find('<') == std::string::npos) return ORV_MAIL_BAD_FROM;
  // The envelope list is joined by bare commas from the bracket forms, whereas the To header in
  // WriteMessage keeps the full display forms.
  for (const std::string& r : channel.m_recipients) to += (to.empty() ? "" : ",") + EnvelopeForm(r);

  // The one SMTP session of the library; the channel only writes its own message.
  CSMTPMailImpl session;
  // Login, port, security, token source and time-out all have to be in place before SendWritten,
  // which runs the whole session in one call.
  session.SetLoginUncut(channel.m_server, channel.m_user, channel.m_password);
  session.SetPort(channel.m_port);
  session.SetSecurity(channel.m_security);
  session.SetAuthMethod(channel.m_method);
  session.SetTokenSource(channel.m_tokenSource);
  // 2147483 seconds become 2147483000 ms; from 2147484 on the product would overflow an int, so
  // INT_MAX is used.
  session.SetTimeout(TimeoutMs(channel.m_timeout));
  const std::string attachmentList = attachments != nullptr ? attachments : "";
  // The object's address, cut to an int, only adds digits to the MIME boundary; nothing turns it
  // back into a pointer.
  const int identity = static_cast<int>(reinterpret_cast<uintptr_t>(this));
  int rc = session.SendWritten(from, to, [&](CSMTPDataSink& sink) {
    return WriteMessage(channel, identity, subjectLine, text, attachmentList, sink);
  });
  // The channel's own code for a greeting other than 220.
  if (rc != 0 && session.GreetingCode() != 0 && session.GreetingCode() != 220) rc = ORV_MAIL_BAD_GREETING;
  // Both fields are overwritten after success as well as failure, so they describe the latest
  // session. Sends rejected by the checks above return earlier and leave the old values.
  channel.m_refusedRecipients = session.ErrorMessage();
  channel.m_lastReply = session.LastReply();
  if (rc != 0) DebugTrace(ORV_TRACE_ERROR, kLabel, "send failed, result=%d\n", rc);
  return rc;
}

// The channel's own message: multipart/mixed with the text part and the attachments.
// Transparency (RFC 5321 4.5.2) is the session's.
int CSMTPSender::WriteMessage(const CSMTPChannelImpl& channel, int identity, const std::string& subjectLine,
                              std::string text, const std::string& attachments, CSMTPDataSink& sink) {
  const std::string& textCharset = channel.m_textCharset;
  const std::string& mailCharset = channel.m_mailCharset;
  char boundary[64];
  // The longest result is 34 characters (6 + 11 + 6 + 11), well within the buffer. "=_" cannot
  // occur in quoted-printable or base64 data, so those bodies cannot contain the boundary; a 7bit
  // text relies on the random number.
  std::snprintf(boundary, sizeof boundary, "----=_%d.NOTIF%d", static_cast<int>(RandomNext()), identity);
  const std::string id = NewMessageId(channel.m_from);

  std::string recipients;
  for (const std::string& r : channel.m_recipients) recipients += (recipients.empty() ? "" : ", ") + r;
  std::string head = "Message-ID: <" + id + ">\r\n";
  head += std::string("Date: ") + Rfc822Date() + "\r\n";
  head += std::string("X-Mailer: Halvern OrvNotify ") + kMailerStamp + "\r\n";
  head += "MIME-Version: 1.0\r\n";
  head += FoldedHeader("From", channel.m_from, HeaderKind::kAddressList);
  head += FoldedHeader("To", recipients, HeaderKind::kAddressList);
  head += FoldedHeader("Subject", subjectLine, HeaderKind::kUnstructured);
  // The second CR LF is the empty line that ends the message header; whatever follows is body.
  head += std::string("Content-Type: multipart/mixed; boundary=\"") + boundary + "\"\r\n\r\n";
  if (int rc = sink.Write(head.data(), static_cast<int>(head.size()))) return rc;

  // The limit counts bytes before conversion, so the converted text can be longer than
  // kChannelMessageMax. The text is passed by value, so cutting it leaves the caller's string
  // intact.
  if (text.size() > static_cast<size_t>(smtp_limits::kChannelMessageMax)) text.resize(smtp_limits::kChannelMessageMax);
  if (textCharset != mailCharset) ConvertMailText(text, textCharset.c_str(), mailCharset.c_str(), 4 * text.size(), &text);
  // The choice must follow the conversion, because it depends on the bytes that are really sent.
  const TextEncoding encoding = ChooseTextEncoding(text, mailCharset.c_str());
  // Two of the three CR LF pairs at the end close the part header; the third puts an empty line in
  // front of the text.
  std::string part = std::string("--") + boundary + "\r\nContent-Type: text/plain; charset=\"" + mailCharset +
                     "\"\r\nContent-Transfer-Encoding: " + TextEncodingName(encoding) + "\r\n\r\n\r\n";
  // The next delimiter has to start on a line of its own, hence the added CR LF. After
  // quoted-printable it completes the final "=" as a soft break and so adds nothing to the decoded
  // text.
  part += encoding == TextEncoding::kSevenBit ? WithCrLfLineEnds(text) + "\r\n"
          : encoding == TextEncoding::kBase64 ? Base64Lines(text)
                                              : EncodedBody(text, encoding) + "\r\n";
  if (int rc = sink.Write(part.data(), static_cast<int>(part.size()))) return rc;

  if (!attachments.empty()) {
    CByteStringArray paths;
    // "a.txt|b.txt" yields two attachments, written in that order.
    CByteString(attachments.c_str()).Split('|', " ", paths);
    for (int i = 0; i < paths.GetSize(); ++i) {
      std::string path = paths.GetAt(i).GetString();
      std::unique_ptr<FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
      // By now the header, the text and any earlier attachments have gone to the sink, so the
      // error code has to tell the session that the message is incomplete.
      if (!file) {
        DebugTrace(ORV_TRACE_ERROR, kLabel, "cannot open the attachment \"%s\"\n", path.c_str());
        return ORV_MAIL_FILE_FAILED;
      }
      // Both kinds of slash separate, so "docs\a.pdf" and "docs/a.pdf" both give "a.pdf", and the
      // local directory stays out of the message. A path without a slash is used whole.
      std::string name = path.substr(path.find_last_of("\\/") == std::string::npos ? 0 : path.find_last_of("\\/") + 1);
      std::string converted;
      // The encoded word must name the charset its bytes are in: the mail charset after a
      // successful conversion, otherwise the text charset with the name unchanged. Names of one
      // byte skip the conversion.
      if (textCharset != mailCharset && name.size() > 1 &&
          ConvertMailText(name, textCharset.c_str(), mailCharset.c_str(), 520, &converted) == 0)
        name = EncodedWord(converted, mailCharset.c_str());
      else
        name = EncodedWord(name, textCharset.c_str());
      std::string partHead = "--";
      partHead += boundary;
      partHead += "\r\nContent-Type: application/octet-stream; name=\"";
      partHead += name;
      partHead += "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"";
      partHead += name;
      partHead += "\"\r\n\r\n";
      if (int rc = sink.Write(partHead.data(), static_cast<int>(partHead.size()))) return rc;
      if (int rc = WriteFileBase64(file.get(), sink)) return rc;
    }
  }
  // The trailing "--" marks the end of the multipart body and is written even when there are no
  // attachments.
  const std::string end = std::string("--") + boundary + "--\r\n";
  return sink.Write(end.data(), static_cast<int>(end.size()));
}

// CSMTPSender: the e-mail channel's SMTP session and message (RFC 5321, RFC 4954 AUTH
// LOGIN / PLAIN (RFC 4616) / CRAM-MD5 (RFC 2195), RFC 2045/2046 MIME, RFC 2047 words).
#include "source/notify/mail/SMTPSender.hpp"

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
#include "source/notify/mail/SMTPDotStuffing.hpp"
#include "source/notify/mail/SMTPLimits.hpp"
#include "source/notify/mail/SMTPMessageId.hpp"
#include "source/notify/mail/SMTPMimeText.hpp"
#include "source/notify/mail/SMTPReply.hpp"
#include "source/notify/mail/SMTPSecurity.hpp"
#include "source/util/net/SocketRef.hpp"
#include "source/util/text/Base64.hpp"
#include "source/util/text/ByteString.hpp"
#include "source/util/text/Random.hpp"
#include "source/util/text/TextHelpers.hpp"

// The lock is a function-local static, so the first call makes it and later calls share it. The
// nothrow new yields a null pointer instead of an exception when memory runs out.
bool CreateSMTPSender() {
  static CCriticalSection lock("SDR_SMTP");
  return PoolFill(kSlotSMTP, lock, [] { return static_cast<CBaseSender*>(new (std::nothrow) CSMTPSender); });
}

namespace {

const char kLabel[] = "CSMTPSender::Send";

// Lets the unique_ptr in Send close an attachment on every way out of the loop body, the break
// included.
struct FileClose {
  void operator()(FILE* f) const { std::fclose(f); }
};

// One send: the socket, the last reply's text (after its code) and the host names of
// the EHLO reply.
class CSenderSession : public CSMTPDataSink {
 public:
  // Keeps only a pointer and a reference, so the socket and the channel must outlive the session.
  // Send declares its SocketRef before the session, which is therefore destroyed first.
  CSenderSession(OrvSocket* socket, const CSMTPChannelImpl& channel) : m_socket(socket), m_channel(channel) {}

  // Reads one whole reply (one recv in the common case); its code, or -4000028.
  int ReadReply(int capacity) {
    CSMTPReply reply;
    // The capacity is the size of one read, not a limit on the reply: a longer reply just takes
    // more rounds of the loop. The limit on the whole reply comes from Feed, as kTooLong.
    std::vector<char> buffer(static_cast<size_t>(capacity));
    for (;;) {
      int n = m_socket->recv(buffer.data(), capacity, false, 0);
      if (n <= 0) return ORV_MAIL_IO_FAILED;
      CSMTPReply::Progress p = reply.Feed(buffer.data(), n);
      if (p == CSMTPReply::kTooLong) return ORV_MAIL_IO_FAILED;
      if (p == CSMTPReply::kComplete) break;
    }
    const std::string& all = reply.Text();
    DebugTrace(ORV_TRACE_INFO, kLabel, "%s", all.c_str());
    // Kept whole because the STARTTLS check wants the code at the start of each line, and m_text
    // has lost it on the first one.
    m_reply = all;
    // Drops the code and the separator of the first line only. "250-mx1.example Hello" becomes
    // "mx1.example Hello", while the lines after it keep their "250-". A reply of four bytes or
    // fewer gives an empty text.
    m_text = all.size() > 4 ? all.substr(4) : "";
    return CSMTPReply::ParseCode(all.c_str());
  }

  // Joins command and argument with one blank and adds the CR LF, so callers pass neither. It does
  // not read the reply; each caller must do that before it sends the next command.
  int SendCommand(const char* command, const std::string* argument = nullptr, bool secret = false) {
    std::string line = command;
    if (argument != nullptr) line += " " + *argument;
    line += "\r\n";
    // With an argument the command name is traced and the argument masked. Without one the line
    // itself is the secret, so only the asterisks appear.
    if (secret) DebugTrace(ORV_TRACE_INFO, kLabel, "%s ****\n", argument != nullptr ? command : "");
    else DebugTrace(ORV_TRACE_INFO, kLabel, "%s", line.c_str());
    return SendRaw(line.data(), static_cast<int>(line.size()));
  }

  // Each write starts a fresh deadline of one time-out, shared by the reply read after
  // it: a dripping server cannot stretch a reply.
  int SendRaw(const char* data, int length) {
    m_socket->setDeadline(Deadline::In(m_socket->getTimeOut()));
    int n = m_socket->send(data, length, true, 0);
    return n == length ? 0 : ORV_MAIL_IO_FAILED;
  }
  int Write(const char* data, int length) override { return SendRaw(data, length); }

  int OpenSession(const std::string& domain) {
    int code = ReadReply(smtp_limits::kChannelReplyMax);
    // A failed read gives a negative code, so a time-out or a closed connection here is also
    // reported as a bad greeting.
    if (code != 220) return ORV_MAIL_BAD_GREETING;
    // A greeting without "ESMTP" leads straight to HELO, with no EHLO and so no AUTH, unless the
    // channel asks for STARTTLS.
    bool esmtp = m_text.find("ESMTP") != std::string::npos;
    if (m_channel.m_security == ORV_MAIL_STARTTLS) {
      // This first EHLO travels in the clear and serves only to learn whether STARTTLS is offered.
      // Its reply must still be in m_reply when Upgrade runs, so no other reply may be read in
      // between.
      if (SendCommand("EHLO", &domain) != 0) return ORV_MAIL_IO_FAILED;
      code = ReadReply(smtp_limits::kChannelReplyMax);
      if (code < 0) return ORV_MAIL_IO_FAILED;
      if (code != 250) return ORV_MAIL_NO_STARTTLS;
      if (int rc = smtp_security::Upgrade(m_socket, m_reply, m_channel.m_server)) return rc;
      esmtp = true;  // extensions, AUTH among them, are asked for again inside TLS
    }
    if (esmtp) {
      if (SendCommand("EHLO", &domain) != 0) return ORV_MAIL_IO_FAILED;
      code = ReadReply(smtp_limits::kChannelReplyMax);
      if (code < 0) return ORV_MAIL_IO_FAILED;
      // Any other method leaves the pointer null, which skips authentication altogether.
      const char* mechanism = m_channel.m_method == AUTH_LOGIN ? "LOGIN"
                              : m_channel.m_method == AUTH_PLAIN ? "PLAIN"
                              : m_channel.m_method == AUTH_CRAM_MD5 ? "CRAM-MD5" : nullptr;
      if (mechanism != nullptr && code == 250 && m_text.find(mechanism) != std::string::npos) {
        // The first EHLO line opens with the server's host name. From "mx1.example Hello" the full
        // name is "mx1.example" and the short one "mx1"; a name without a dot gives the same text
        // for both. LoginName takes both, so they must be set before the loop.
        size_t end = m_text.find_first_of(" \r\n");
        m_fullHost = m_text.substr(0, end);
        m_shortHost = m_fullHost.substr(0, m_fullHost.find('.'));
        int rc = 0;
        // Tries up to three forms of the login name. A refusal, or a form that LoginName cannot
        // build, gives ORV_MAIL_UNEXPECTED_REPLY and moves on to the next one; success or a broken
        // exchange ends the loop at once.
        for (int variant = 0; variant < 3; ++variant) {
          rc = Authenticate(variant);
          if (rc != ORV_MAIL_UNEXPECTED_REPLY) break;
        }
        DebugTrace(ORV_TRACE_INFO, kLabel, "authentication result %d\n", rc);
      }
    }
    if (SendCommand("HELO", &domain) != 0) return ORV_MAIL_IO_FAILED;
    return ReadReply(512) == 250 ? 0 : ORV_MAIL_IO_FAILED;
  }

  int Envelope() {
    // The sender must contain an address in angle brackets: "Ops <ops>" is sent as "<ops>".
    // Without a bracket the method returns before it sends anything.
    size_t bracket = m_channel.m_from.find('<');
    if (bracket == std::string::npos) return ORV_MAIL_BAD_FROM;
    std::string sender = m_channel.m_from.substr(bracket);
    if (SendCommand("MAIL FROM: ", &sender) != 0) return ORV_MAIL_IO_FAILED;
    if (ReadReply(256) != 250) return ORV_MAIL_IO_FAILED;
    for (const std::string& recipient : m_channel.m_recipients) {
      // Unlike the sender, a recipient without a bracket is accepted and goes out unchanged.
      size_t at = recipient.find('<');
      std::string address = at == std::string::npos ? recipient : recipient.substr(at);
      if (SendCommand("RCPT TO: ", &address) != 0) return ORV_MAIL_IO_FAILED;
      // One refused recipient ends the whole send before DATA, so no recipient gets the message.
      if (!CSMTPReply::Allows("RCPT", ReadReply(256))) return ORV_MAIL_IO_FAILED;  // 251 forwards it
    }
    if (SendCommand("DATA") != 0) return ORV_MAIL_IO_FAILED;
    return ReadReply(256) == 354 ? 0 : ORV_MAIL_IO_FAILED;
  }

 private:
  // 0 when the server accepted, -4000029 for a refusal, -4000028 for a failed exchange.
  int Step(const std::string& line, int wanted) {
    // Goes through SendRaw and not SendCommand, because SendCommand would trace the line and these
    // lines carry credentials.
    if (SendRaw(line.data(), static_cast<int>(line.size())) != 0) return ORV_MAIL_IO_FAILED;
    int code = ReadReply(smtp_limits::kChannelReplyMax);
    if (code < 0) return ORV_MAIL_IO_FAILED;
    return code == wanted ? 0 : ORV_MAIL_UNEXPECTED_REPLY;
  }

  int Authenticate(int variant) {
    std::string login;
    // Reporting this as an unexpected reply makes the loop in OpenSession go on to the next
    // variant without any traffic.
    if (!smtp_auth::LoginName(m_channel.m_user, m_shortHost, m_fullHost, variant, &login))
      return ORV_MAIL_UNEXPECTED_REPLY;
    const std::string& user = m_channel.m_user;
    const std::string& password = m_channel.m_password;
    DebugTrace(ORV_TRACE_INFO, kLabel, "AUTH (variant %d) ****\n", variant);
    switch (m_channel.m_method) {
      case AUTH_LOGIN:
        // Two 334 prompts, for the name and then the password, come before the final 235. The
        // first unexpected code ends the exchange.
        if (int rc = Step("AUTH LOGIN\r\n", 334)) return rc;
        if (int rc = Step(Base64Of(login) + "\r\n", 334)) return rc;
        return Step(Base64Of(password) + "\r\n", 235);
      case AUTH_PLAIN:
        // The first argument is the user name up to the "@", or the whole name when it has none.
        // The login name of the current variant goes in as the second.
        return Step("AUTH PLAIN " + smtp_auth::PlainArgument(user.substr(0, user.find('@')), login, password) + "\r\n",
                    235);
      case AUTH_CRAM_MD5: {
        if (int rc = Step("AUTH CRAM-MD5\r\n", 334)) return rc;
        // Step has just left the 334 reply in m_text, so the challenge is the rest of that line.
        // It has to be taken out before the next Step, whose reply overwrites m_text.
        std::string challenge = smtp_auth::DecodeChallenge(m_text.substr(0, m_text.find_first_of("\r\n")));
        return Step(smtp_auth::CramMd5Answer(login, password, challenge) + "\r\n", 235);
      }
      default:
        return 0;
    }
  }

  OrvSocket* m_socket;
  const CSMTPChannelImpl& m_channel;
  std::string m_reply;  // the last reply, whole
  std::string m_text;
  std::string m_shortHost, m_fullHost;
};

}  // namespace

int CSMTPSender::Send(CSMTPChannelImpl& channel, const char* subject, unsigned subjectLength, const char* message,
                      unsigned messageLength, const char* attachments) {
  const std::string& textCharset = channel.m_textCharset;
  const std::string& mailCharset = channel.m_mailCharset;
  const std::string subjectText(subject != nullptr ? subject : "", subject != nullptr ? subjectLength : 0);

  // In a us-ascii message the subject goes out as it is: a line break in it would
  // start a header of the caller's making.
  std::string subjectLine;
  ConvertMailText(subjectText, textCharset.c_str(), mailCharset.c_str(), 4 * subjectText.size() + 1, &subjectLine);
  if (mailCharset == "us-ascii") {
    if (subjectLine.find_first_of("\r\n") != std::string::npos) return ORV_MAIL_BAD_ARGUMENT;
  } else {
    subjectLine = EncodedWord(subjectLine, mailCharset.c_str());
  }

  SocketRef socket(OrvSocket::CreateInstance(OrvSocket::KIND_PLAIN, nullptr, 0, nullptr, nullptr));
  if (!socket) {
    channel.m_lastResult = ORV_MAIL_SOCKET_FAILED;
    return 0;
  }
  // The channel keeps seconds and the socket takes milliseconds: 30 becomes 30000.
  socket->setTimeOut(channel.m_timeout * 1000);
  socket->setDeadline(Deadline::In(socket->getTimeOut()));  // connection and greeting
  // Must come before create, which takes its address family from the prepared address.
  socket->PrepareAddressInfo(channel.m_server.c_str(), channel.m_port);
  if (!socket->create(socket->preparedFamily(), 0, OrvSocket::TYPE_STREAM, nullptr)) {
    channel.m_lastResult = ORV_MAIL_SOCKET_FAILED;
    return 0;
  }
  if (!socket->connect(channel.m_server.c_str(), channel.m_port, 0)) {
    channel.m_lastResult = ORVNOTIFY_FAMILY_MAIL + socket->LastError();
    DebugTrace(ORV_TRACE_ERROR, kLabel, "connect failed, result=%d, [%s(%d)]\n\n", channel.m_lastResult, ORV_POS);
    return 0;
  }

  socket->setNoDelay();  // the end of DATA must not wait for a delayed ACK
  CSenderSession session(socket.get(), channel);
  // With implicit TLS the handshake comes before the greeting, so it has to be finished before
  // OpenSession reads its first reply.
  int rc = channel.m_security == ORV_MAIL_TLS ? smtp_security::StartImplicit(socket.get(), channel.m_server) : 0;
  if (rc != 0) return rc;
  rc = session.OpenSession(channel.m_server);
  if (rc == 0) rc = session.Envelope();
  if (rc == 0) {
    const int identity = static_cast<int>(reinterpret_cast<uintptr_t>(this));
    char boundary[64];
    // Two ints of at most 11 characters each and 12 fixed characters make 34 at the longest, well
    // within the 64 bytes. "=_" cannot occur in quoted-printable or base64 data, so such a part
    // never contains the boundary.
    std::snprintf(boundary, sizeof boundary, "----=_%d.NOTIF%d", static_cast<int>(RandomNext()), identity);
    const std::string id = NewMessageId(channel.m_from);

    std::string recipients;
    for (const std::string& r : channel.m_recipients) recipients += (recipients.empty() ? "" : ", ") + r;
    std::string head = "Message-ID: <" + id + ">\r\n";
    head += std::string("Date: ") + Rfc822Date() + "\r\n";
    head += std::string("X-Mailer: Halvern OrvNotify ") + kMailerStamp + "\r\n";
    head += "MIME-Version: 1.0\r\n";
    head += "From: " + channel.m_from + "\r\n";
    head += "To: " + recipients + "\r\n";
    head += "Subject: " + subjectLine + "\r\n";
    head += std::string("Content-Type: multipart/mixed; boundary=\"") + boundary + "\"\r\n\r\n";
    rc = session.Write(head.data(), static_cast<int>(head.size()));

    if (rc == 0) {
      std::string text(message != nullptr ? message : "", message != nullptr ? messageLength : 0);
      if (text.size() > static_cast<size_t>(smtp_limits::kChannelMessageMax)) text.resize(smtp_limits::kChannelMessageMax);
      if (textCharset != mailCharset) ConvertMailText(text, textCharset.c_str(), mailCharset.c_str(), 4 * text.size(), &text);
      const TextEncoding encoding = ChooseTextEncoding(text, mailCharset.c_str());
      // The first empty line ends the part's headers; the second belongs to the body, so the text
      // starts one line down.
      std::string part = std::string("--") + boundary + "\r\nContent-Type: text/plain; charset=\"" + mailCharset +
                         "\"\r\nContent-Transfer-Encoding: " + TextEncodingName(encoding) + "\r\n\r\n\r\n";
      // Seven-bit text is sent as it is and needs its leading dots doubled, or a line with a lone
      // "." would end the message. Base64 has no dot in its alphabet.
      part += encoding == TextEncoding::kSevenBit ? DotStuffed(text) + "\r\n"
              : encoding == TextEncoding::kBase64 ? Base64Lines(text)
                                                  : EncodedBody(text, encoding) + "\r\n";
      rc = session.Write(part.data(), static_cast<int>(part.size()));
    }

    if (rc == 0 && attachments != nullptr && attachments[0] != '\0') {
      CByteStringArray paths;
      CByteString(attachments).Split('|', " ", paths);
      for (int i = 0; rc == 0 && i < paths.GetSize(); ++i) {
        std::string path = paths.GetAt(i).GetString();
        std::unique_ptr<FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
        if (!file) {
          DebugTrace(ORV_TRACE_ERROR, kLabel, "cannot open the attachment \"%s\"\n", path.c_str());
          rc = ORV_MAIL_FILE_FAILED;
          break;
        }
        // Both separators count, so "dir\sub/a.txt" gives "a.txt"; a path without either is used
        // whole.
        std::string name = path.substr(path.find_last_of("\\/") == std::string::npos ? 0 : path.find_last_of("\\/") + 1);
        std::string converted;
        // If the conversion fails or is not needed, the name keeps its bytes and is labelled with
        // the text charset, so label and bytes still agree.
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
        // A file read failure keeps its own code, while any other failure becomes
        // ORV_MAIL_IO_FAILED. Either one stops the loop and skips the closing boundary and the
        // final dot.
        if (session.Write(partHead.data(), static_cast<int>(partHead.size())) != 0) rc = ORV_MAIL_IO_FAILED;
        else if (int fileRc = WriteFileBase64(file.get(), session)) rc = fileRc == ORV_MAIL_FILE_FAILED ? fileRc : ORV_MAIL_IO_FAILED;
      }
    }
    if (rc == 0) {
      // The trailing "--" closes the multipart body, and the lone dot ends DATA. The dot counts
      // only at the start of a line, hence the CR LF before it.
      std::string end = std::string("--") + boundary + "--\r\n.\r\n";
      rc = session.Write(end.data(), static_cast<int>(end.size())) == 0 ? 0 : ORV_MAIL_IO_FAILED;
    }
    if (rc == 0) rc = session.ReadReply(100) == 250 ? 0 : ORV_MAIL_IO_FAILED;
  }
  // No QUIT in the clear where TLS was required and did not come about.
  if (rc == ORV_MAIL_NO_STARTTLS || rc == ORV_MAIL_TLS_FAILED) return rc;
  // The results of QUIT and its reply are ignored: the outcome is already in rc, and a server that
  // just hangs up must not turn an accepted message into a failure.
  session.SendCommand("QUIT");
  session.ReadReply(100);
  return rc;
}

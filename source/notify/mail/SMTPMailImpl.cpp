// CSMTPMailImpl: SMTP session of the mail object (RFC 5321; EHLO and AUTH after
// RFC 4954 with LOGIN, PLAIN of RFC 4616 and CRAM-MD5 of RFC 2195).
#include "source/notify/mail/SMTPMailImpl.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "frame/DebugTrace.hpp"
#include "source/notify/mail/SMTPAuth.hpp"
#include "source/notify/mail/SMTPCharset.hpp"
#include "source/notify/mail/SMTPLimits.hpp"
#include "source/notify/mail/SMTPSecurity.hpp"
#include "source/util/net/LocalHostCache.hpp"
#include "source/util/net/OrvSocket.hpp"
#include "source/util/text/Base64.hpp"

namespace {

const char kSendLabel[] = "CSMTPMailImpl::SendData";
const char kRecvLabel[] = "CSMTPMailImpl::RecvResponse";

// The canonical name of this host, for HELO and EHLO; when it is unknown, the address
// literal of the connection's local end (RFC 5321 4.1.3: "[192.0.2.1]", "[IPv6:::1]"),
// never a name of someone else's.
std::string GreetingName(const OrvSocket& socket) {
  LocalHostAnswer local;
  if (CachedLocalHost(&local) && !local.canonicalName.empty()) return local.canonicalName;
  const std::string address = socket.localAddressText();
  if (address.empty()) return "[127.0.0.1]";
  return address.find(':') != std::string::npos ? "[IPv6:" + address + "]" : "[" + address + "]";
}

// A copy of an AUTH line for the trace: the command word and mechanism stay, the
// credentials after them and every continuation line are masked.
std::string MaskedAuthLine(const char* data, int length) {
  std::string line(data, static_cast<size_t>(length));
  if (line.compare(0, 5, "AUTH ") != 0) return "****\r\n";
  size_t mechanismEnd = line.find_first_of(" \r\n", 5);
  if (mechanismEnd == std::string::npos || line[mechanismEnd] != ' ') return line;
  return line.substr(0, mechanismEnd) + " ****\r\n";
}

// The last line of a reply, without its line end (RFC 5321 4.2.1: it carries the code
// that counts).
std::string LastLine(const std::string& reply) {
  std::string text = reply.substr(0, reply.find_last_not_of("\r\n") + 1);
  size_t start = text.find_last_of('\n');
  return start == std::string::npos ? text : text.substr(start + 1);
}

size_t MeasuredLength(const char* text, int length) {
  return text == nullptr ? 0 : length > 0 ? static_cast<size_t>(length) : std::strlen(text);
}

bool ContainsLineBreak(const char* text) { return text != nullptr && std::strpbrk(text, "\r\n") != nullptr; }

}  // namespace

CSMTPMailImpl::CSMTPMailImpl() : m_socket(OrvSocket::CreateInstance(OrvSocket::KIND_PLAIN, nullptr, 0, nullptr, nullptr)) {}

CSMTPMailImpl::~CSMTPMailImpl() {
  wipeToken();
  m_ctx.command = "NONE";
  m_ctx.method = AUTH_NONE;
}

void CSMTPMailImpl::Store(std::string* field, const char* value) {
  *field = value != nullptr ? value : "";
  if (field->size() > static_cast<size_t>(smtp_limits::kFieldMax)) field->resize(smtp_limits::kFieldMax);
}

int CSMTPMailImpl::SetTimeout(int ms) {
  int previous = m_timeout;
  m_timeout = ms;
  return previous;
}

int CSMTPMailImpl::Connect() {
  if (!m_socket) return ORVNOTIFY_FAMILY_MAIL + ORV_SOCK_CREATE_FAILED;
  const unsigned short port = m_port;
  m_ctx.esmtp = false;
  m_ctx.authOffered = false;
  m_ctx.command = "NONE";  // the greeting
  m_ctx.authLast = false;
  m_socket->setTimeOut(m_timeout);
  // The connection and the greeting share one reply's time.
  m_socket->setDeadline(Deadline::In(m_timeout));
  m_socket->PrepareAddressInfo(m_server.c_str(), port);
  m_socket->create(m_socket->preparedFamily(), 0, OrvSocket::TYPE_STREAM, nullptr);  // a failure shows in connect
  if (!m_socket->connect(m_server.c_str(), port, m_timeout)) return ORVNOTIFY_FAMILY_MAIL + m_socket->LastError();
  m_socket->setNoDelay();  // the end of DATA must not wait for a delayed ACK
  m_stuffer.Restart();
  m_piece.clear();
  if (m_security == ORV_MAIL_TLS) {
    if (int rc = smtp_security::StartImplicit(m_socket.get(), m_server)) return rc;
  }
  return RecvResponse();
}

int CSMTPMailImpl::UpgradeToTls() {
  // The first EHLO is judged without a mechanism: what it offers before TLS does not count.
  const ORV_AuthMethod method = m_ctx.method;
  m_ctx.method = AUTH_NONE;
  int rc = Greet("EHLO");
  m_ctx.method = method;
  if (rc == ORV_MAIL_TIMEOUT || rc == ORV_MAIL_IO_FAILED) return rc;
  if (rc != 0) return ORV_MAIL_NO_STARTTLS;  // no EHLO, no extensions
  if ((rc = smtp_security::Upgrade(m_socket.get(), m_reply.Text(), m_server)) != 0) return rc;
  m_ctx.authOffered = false;
  m_ctx.shortHost.clear();
  m_ctx.fullHost.clear();
  return Greet("EHLO");
}

// Each write (a command line or a block of message data) starts a fresh deadline of one
// time-out, which the reply read after it shares: a server that drips a reply cannot
// stretch it, so a session ends within the time-out times its writes (README).
// Data longer than a piece goes as pieces of at most kDataPiece bytes, handed to the
// socket together (one gather write for as many as it takes), so that one block of
// message data costs one system call rather than one per piece.
int CSMTPMailImpl::SendData(const char* data, int length, bool more) {
  m_socket->setTimeOut(m_timeout);
  m_socket->setDeadline(Deadline::In(m_timeout));
  std::vector<OrvSocket::Piece> pieces;
  for (int at = 0; at < length; at += smtp_limits::kDataPiece)
    pieces.push_back({data + at, std::min(smtp_limits::kDataPiece, length - at)});
  int n = length > 0 ? m_socket->sendPieces(pieces.data(), static_cast<int>(pieces.size()),
                                            more ? OrvSocket::SEND_MORE : 0)
                     : 0;
  if (DebugTraceLevel() >= ORV_TRACE_INFO) {
    for (const OrvSocket::Piece& piece : pieces) {
      std::string copy = std::strcmp(m_ctx.command, "AUTH") == 0
                             ? MaskedAuthLine(piece.data, piece.length)
                             : std::string(piece.data, static_cast<size_t>(piece.length));
      DebugTrace(ORV_TRACE_INFO, kSendLabel, "STREAM=\n%s\n", copy.c_str());
    }
  }
  if (n == length) return 0;
  // The socket reports a failure through its last error, not through the count.
  if (m_socket->LastError() == ORV_SOCK_TIMEOUT) {
    DebugTrace(ORV_TRACE_ERROR, kSendLabel, "Send timeout!\n");
    return ORV_MAIL_TIMEOUT;
  }
  if (n > 0 && n < length) {
    DebugTrace(ORV_TRACE_ERROR, kSendLabel, "Bytes expected to send: %d, Actually sent: %d\n", length, n);
    return ORV_MAIL_IO_FAILED;
  }
  DebugTrace(ORV_TRACE_ERROR, kSendLabel, "Send error\n");
  return ORV_MAIL_IO_FAILED;
}

int CSMTPMailImpl::RecvResponse() {
  m_ctx.haveUser = !m_user.empty();
  m_ctx.firstEhloReply = true;
  int extraReads = 0;
  std::vector<char> buffer(smtp_limits::kRecvChunk);
  m_reply.Clear();
  for (;;) {
    m_socket->setTimeOut(m_timeout);
    int n = m_socket->recv(buffer.data(), smtp_limits::kRecvChunk, false, 0);
    if (n < 1) {
      if (m_socket->LastError() == ORV_SOCK_TIMEOUT) {
        DebugTrace(ORV_TRACE_ERROR, kRecvLabel, "Receive timeout!\n");
        return ORV_MAIL_TIMEOUT;
      }
      DebugTrace(ORV_TRACE_ERROR, kRecvLabel, "Receive error\n");
      return ORV_MAIL_IO_FAILED;
    }
    CSMTPReply::Progress progress = m_reply.Feed(buffer.data(), n);
    if (progress == CSMTPReply::kTooLong) {
      DebugTrace(ORV_TRACE_ERROR, kRecvLabel, "Reply longer than %d bytes\n", smtp_limits::kReplyMax);
      return ORV_MAIL_IO_FAILED;
    }
    if (progress == CSMTPReply::kIncomplete) continue;
    m_lastReply = LastLine(m_reply.Text());
    if (DebugTraceLevel() >= ORV_TRACE_INFO) {
      std::string text = m_reply.Text();
      text.pop_back();  // the final line feed
      DebugTrace(ORV_TRACE_INFO, "CSMTPMailImpl::Receive", "%s\n", text.c_str());
    }
    int result = m_reply.Judge(m_ctx, &extraReads);
    if (result != CSMTPReply::kReadAnother) return result;
    m_reply.Clear();
  }
}

int CSMTPMailImpl::Greet(const char* command) {
  m_ctx.command = command;
  std::string line = std::string(command) + " " + GreetingName(*m_socket.get()) + "\r\n";
  if (int rc = SendLine(line)) return rc;
  return RecvResponse();
}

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

int CSMTPMailImpl::MailFrom() {
  m_ctx.command = "FROM";
  if (int rc = SendLine("MAIL FROM: " + m_addresses.envelopeFrom + "\r\n")) return rc;
  return RecvResponse();
}

int CSMTPMailImpl::RcptTo() {
  m_ctx.command = "RCPT";
  m_errorMessage.clear();
  bool accepted = false;
  const std::string& list = m_addresses.envelopeTo;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    std::string entry = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (int rc = SendLine("RCPT TO: " + entry + "\r\n")) return rc;
    int rc = RecvResponse();
    if (rc == 0) {
      accepted = true;
    } else if (m_ctx.lastCode == 550) {
      if (m_refusedReply.empty()) m_refusedReply = m_lastReply;
      if (!m_errorMessage.empty()) m_errorMessage += ",";
      m_errorMessage += entry;
      m_refused = true;
    } else {
      return rc;
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // Every recipient refused: nothing was delivered, which -4000022 (delivered to the
  // others) must not suggest.
  return accepted ? 0 : ORV_MAIL_REFUSED;
}

// Message data is stuffed a slice at a time and leaves a block of whole pieces at a time
// (SendData); every block but the last goes with SEND_MORE, so that the system joins the
// pieces into full segments (the socket has TCP_NODELAY for the replies' sake) until the
// end of data. The held data stays under a block and a slice whatever the caller writes.
int CSMTPMailImpl::Write(const char* data, int length) {
  const size_t piece = smtp_limits::kDataPiece;
  const size_t block = piece * smtp_limits::kEncodeBlockPieces;
  for (int done = 0; done < length;) {
    const int slice = std::min(length - done, smtp_limits::kDataPiece);
    m_stuffer.Put(data + done, static_cast<size_t>(slice), &m_piece);
    done += slice;
    if (m_piece.size() < block) continue;
    const size_t whole = m_piece.size() / piece * piece;
    if (int rc = SendData(m_piece.data(), static_cast<int>(whole), true)) {
      m_piece.clear();
      return rc;
    }
    m_piece.erase(0, whole);
  }
  return 0;
}

int CSMTPMailImpl::FlushData(bool more) {
  if (m_piece.empty()) return 0;
  int rc = SendData(m_piece.data(), static_cast<int>(m_piece.size()), more);
  m_piece.clear();
  return rc;
}

int CSMTPMailImpl::Data(const char* charset) {
  m_ctx.command = "DATA";
  if (int rc = SendLine("DATA\r\n")) return rc;
  if (int rc = RecvResponse()) return rc;
  m_piece.clear();
  m_stuffer.Restart();
  int rc = 0;
  if (m_mode == kCompose) {
    rc = ComposeMessage(m_compose, charset, *this);
  } else if (m_mode == kRaw) {
    for (unsigned long done = 0; rc == 0 && done < m_rawLength;) {
      unsigned long n = m_rawLength - done < smtp_limits::kDataPiece ? m_rawLength - done : smtp_limits::kDataPiece;
      rc = Write(m_rawData + done, static_cast<int>(n));
      done += n;
    }
  } else {
    std::vector<char> buffer(smtp_limits::kDataPiece);
    for (;;) {
      int n = m_reader(m_readerContext, buffer.data(), smtp_limits::kDataPiece);
      if (n == 0) break;
      if (n < 0 || n > smtp_limits::kDataPiece) {
        rc = ORV_MAIL_CALLBACK_FAILED;
        break;
      }
      if ((rc = Write(buffer.data(), n)) != 0) break;
    }
  }
  if (rc != 0) return rc;
  // The end of data goes out with the last piece: a small write after a write, then a
  // wait for the reply, would stall on Nagle's algorithm and the peer's delayed ACK.
  m_piece += "\r\n\r\n.\r\n";
  m_ctx.command = "END";
  if ((rc = FlushData(false)) != 0) return rc;
  return RecvResponse();
}

int CSMTPMailImpl::Quit() {
  m_ctx.command = "QUIT";
  if (int rc = SendData("QUIT\r\n", 6)) return rc;
  return RecvResponse();
}

// After the server has taken the message (250 to the end of data) the send has
// succeeded, whatever becomes of QUIT: a server that closes without answering it, or
// answers something else, is only traced.
void CSMTPMailImpl::QuitAccepted() {
  if (int rc = Quit())
    DebugTrace(ORV_TRACE_WARN, "CSMTPMailImpl::Quit", "no 221 reply to QUIT (%d); the message was accepted\n", rc);
}

void CSMTPMailImpl::EndSession() {
  m_socket->close();
  m_ctx.esmtp = false;
  m_ctx.authOffered = false;
}

void CSMTPMailImpl::StartSend() {
  m_errorMessage.clear();
  m_lastReply.clear();
  m_refusedReply.clear();
  m_outcomeReply.clear();
}

int CSMTPMailImpl::Finish(int rc) {
  const bool partial = m_refused && (rc == 0 || rc == ORV_MAIL_BAD_TO);
  m_outcomeReply = partial ? m_refusedReply : m_lastReply;
  return rc;
}

int CSMTPMailImpl::SendMail(const char* charset) {
  if (!m_socket) return ORV_MAIL_NO_MEMORY;
  int rc = UsesOAuth() ? FetchToken() : 0;
  if (rc != 0) return Finish(rc);
  rc = Connect();
  if (rc == 0) {
    m_refused = false;
    const bool upgrade = m_security == ORV_MAIL_STARTTLS;
    rc = upgrade ? UpgradeToTls() : Greet("EHLO");
    DebugTrace(ORV_TRACE_INFO, "CSMTPMailImpl::SendMail", "nReturn = %d, [%s(%d)]\n\n", rc, ORV_POS);
    // An OAuth2 login is required: a server that offers no AUTH fails it.
    if (rc == 0 && (m_ctx.authOffered || UsesOAuth())) rc = Authenticate();
    else if (rc != 0 && !upgrade) rc = Greet("HELO");
    if (rc == 0) rc = MailFrom();
    if (rc == 0) rc = RcptTo();
    if (rc == 0) rc = Data(charset);
    if (rc == 0) QuitAccepted();
    if (rc == 0 && m_refused) rc = ORV_MAIL_BAD_TO;
  }
  EndSession();
  wipeToken();
  return Finish(rc);
}

int CSMTPMailImpl::Open() {
  if (!m_socket) return ORV_MAIL_NO_MEMORY;
  int rc = UsesOAuth() ? FetchToken() : 0;
  if (rc != 0) return rc;
  rc = Connect();
  if (rc == 0) {
    m_refused = false;
    // An OAuth2 login needs EHLO, whatever the greeting says.
    if (m_security == ORV_MAIL_STARTTLS) {
      rc = UpgradeToTls();
      if (rc == 0 && (m_ctx.authOffered || UsesOAuth())) rc = Authenticate();
    } else if (m_ctx.esmtp || UsesOAuth()) {
      rc = Greet("EHLO");
      if (rc == 0 && (m_ctx.authOffered || UsesOAuth())) rc = Authenticate();
    } else {
      rc = Greet("HELO");
    }
  }
  if (rc != 0) EndSession();
  wipeToken();
  return rc;
}

int CSMTPMailImpl::Close() {
  QuitAccepted();
  EndSession();
  return 0;
}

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
  m_compose.server = m_server;
  m_mode = kCompose;
  // A converted text may have gained a line break; it must not reach the envelope.
  if (HasLineBreak(from) || HasLineBreak(to) || !ParseMailAddresses(from, to, charset, &m_addresses)) {
    DebugTrace(ORV_TRACE_ERROR, "CSMTPMailImpl::SendOneMail2", "cannot parse the sender or the recipients\n");
    return ORV_MAIL_BAD_FROM;
  }
  m_compose.headerFrom = m_addresses.headerFrom;
  m_compose.headerTo = m_addresses.headerTo;
  int rc = MailFrom();
  if (rc == 0) rc = RcptTo();
  if (rc == 0) rc = Data(charset);
  if (rc == 0 && m_refused) rc = ORV_MAIL_BAD_TO;
  return rc;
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

int CSMTPMailImpl::SendComposed(const char* from, const char* to, const char* subject, const char* message,
                                const char* attachments, const char* charset) {
  StartSend();
  if (from == nullptr || to == nullptr || subject == nullptr || message == nullptr) return ORV_MAIL_BAD_ARGUMENT;
  const char* cs = charset != nullptr ? charset : m_charset.c_str();
  if (ContainsLineBreak(from) || ContainsLineBreak(to) || !IsMailCharsetName(cs)) {
    DebugTrace(ORV_TRACE_ERROR, "CSMTPMailImpl::SendMail", "line break in the sender or recipients, or a bad charset name\n");
    return ORV_MAIL_BAD_ARGUMENT;
  }
  m_mode = kCompose;
  m_compose.subject = subject;
  m_compose.message = message;
  m_compose.attachmentPaths = m_compose.attachmentNames = attachments != nullptr ? attachments : "";
  m_compose.server = m_server;
  if (!ParseMailAddresses(from, to, cs, &m_addresses)) return ORV_MAIL_BAD_ARGUMENT;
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

int CSMTPMailImpl::SendRecord(ORV_MailStruct& mail, int* conversionError) {
  StartSend();
  if (mail.subject == nullptr) mail.subject = "";
  if (mail.message == nullptr) mail.message = "";
  if (mail.from == nullptr || mail.fromLen < 0 || mail.to == nullptr || mail.toLen < 0 || mail.subjectLen < 0 ||
      mail.messageLen < 0 || mail.attachmentsLen < 0)
    return ORV_MAIL_BAD_ARGUMENT;
  for (const char* cs : {mail.fromCharset, mail.toCharset, mail.subjectCharset, mail.messageCharset, mail.mailCharset})
    if (cs == nullptr || *cs == '\0' || std::strlen(cs) > static_cast<size_t>(smtp_limits::kCharsetNameMax) ||
        !IsMailCharsetName(cs))
      return ORV_MAIL_BAD_ARGUMENT;
  if (mail.attachments != nullptr && (mail.attachmentsCharset == nullptr || *mail.attachmentsCharset == '\0' ||
                                      !IsMailCharsetName(mail.attachmentsCharset)))
    return ORV_MAIL_BAD_ARGUMENT;
  if (mail.fromLen == 0) mail.fromLen = static_cast<int>(std::strlen(mail.from));
  if (mail.toLen == 0) mail.toLen = static_cast<int>(std::strlen(mail.to));
  if (mail.subjectLen == 0) mail.subjectLen = static_cast<int>(std::strlen(mail.subject));
  if (mail.messageLen == 0) mail.messageLen = static_cast<int>(std::strlen(mail.message));
  if (std::memchr(mail.from, '\r', static_cast<size_t>(mail.fromLen)) || std::memchr(mail.from, '\n', static_cast<size_t>(mail.fromLen)) ||
      std::memchr(mail.to, '\r', static_cast<size_t>(mail.toLen)) || std::memchr(mail.to, '\n', static_cast<size_t>(mail.toLen))) {
    DebugTrace(ORV_TRACE_ERROR, "CSMTPMailImpl::SendOneMail2", "line break in the sender or recipients\n");
    return ORV_MAIL_BAD_ARGUMENT;
  }
  int rc = Open();
  if (rc == 0) rc = SendOneMail2(mail, conversionError);
  if (rc == 0) rc = Close();
  return Finish(rc);
}

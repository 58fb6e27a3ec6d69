// CSMTPMailImpl: SMTP session of the mail object (RFC 5321; EHLO and AUTH after
// RFC 4954 with LOGIN, PLAIN of RFC 4616 and CRAM-MD5 of RFC 2195).
#include "source/notify/mail/SMTPMailImpl.hpp"

#include <algorithm>
#include <utility>
#include <cstring>
#include <vector>

#include "frame/DebugTrace.hpp"
#include "source/notify/mail/SMTPAuth.hpp"
#include "source/notify/mail/SMTPCharset.hpp"
#include "source/notify/mail/SMTPLimits.hpp"
#include "source/notify/mail/SMTPSecurity.hpp"
#include "source/util/net/LineDialogue.hpp"
#include "source/util/net/LocalHostCache.hpp"
#include "source/util/net/OrvSocket.hpp"
#include "source/notify/mail/SMTPMimeText.hpp"
#include "source/util/text/Base64.hpp"
#include "source/util/text/TextHelpers.hpp"

namespace {

const char kSendLabel[] = "CSMTPMailImpl::SendData";
const char kSendPrefix[] = "STREAM=\n";
const char kRecvLabel[] = "CSMTPMailImpl::RecvResponse";

LineDialogue::Trace DialogueTrace() {
  LineDialogue::Trace trace;
  trace.sendLabel = kSendLabel;
  trace.sendPrefix = kSendPrefix;
  trace.receiveLabel = "CSMTPMailImpl::Receive";
  return trace;
}

LineDialogue::Limits DialogueLimits() {
  LineDialogue::Limits limits;
  limits.maxLine = smtp_limits::kReplyMax;
  limits.maxReply = smtp_limits::kReplyMax;
  return limits;
}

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

CSMTPMailImpl::CSMTPMailImpl()
    : m_socket(OrvSocket::CreateInstance(OrvSocket::KIND_PLAIN, nullptr, 0, nullptr, nullptr)),
      m_stream(m_socket.get()),
      m_dialogue(&m_stream, DialogueTrace(), DialogueLimits()) {}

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
  m_socket->setDeadline(m_deadline);
  m_socket->PrepareAddressInfo(m_server.c_str(), port);
  m_socket->create(m_socket->preparedFamily(), 0, OrvSocket::TYPE_STREAM, nullptr);  // a failure shows in connect
  if (!m_socket->connect(m_server.c_str(), port, m_timeout)) return ORVNOTIFY_FAMILY_MAIL + m_socket->LastError();
  m_socket->setNoDelay();  // the end of DATA must not wait for a delayed ACK
  m_dialogue.Attach(&m_stream);
  m_stuffer.Restart();
  m_piece.clear();
  if (m_security == ORV_MAIL_TLS) {
    if (int rc = smtp_security::StartImplicit(m_socket.get(), m_server)) return rc;
  }
  m_ctx.lastCode = 0;
  int rc = RecvResponse();
  m_greeted = rc != ORV_MAIL_TIMEOUT && rc != ORV_MAIL_IO_FAILED;  // a reply came: QUIT is understood
  m_greetingCode = m_ctx.lastCode;
  return rc;
}

int CSMTPMailImpl::UpgradeToTls() {
  // The first EHLO is judged without a mechanism: what it offers before TLS does not count.
  const ORV_AuthMethod method = m_ctx.method;
  m_ctx.method = AUTH_NONE;
  int rc = Greet("EHLO");
  m_ctx.method = method;
  if (rc == ORV_MAIL_TIMEOUT || rc == ORV_MAIL_IO_FAILED) return rc;
  if (rc != 0) return ORV_MAIL_NO_STARTTLS;  // no EHLO, no extensions
  if ((rc = smtp_security::Upgrade(m_socket.get(), m_dialogue, m_deadline, m_reply.Text(), m_server)) != 0)
    return rc;
  m_ctx.authOffered = false;
  m_ctx.shortHost.clear();
  m_ctx.fullHost.clear();
  return Greet("EHLO");
}

int CSMTPMailImpl::Failure(int status, const char* label, const char* what) const {
  if (status == LineDialogue::kTimedOut) {
    DebugTrace(ORV_TRACE_ERROR, label, "%s timeout!\n", what);
    return ORV_MAIL_TIMEOUT;
  }
  if (status == LineDialogue::kTooLong)
    DebugTrace(ORV_TRACE_ERROR, label, "Reply longer than %d bytes\n", smtp_limits::kReplyMax);
  else
    DebugTrace(ORV_TRACE_ERROR, label, "%s error\n", what);
  return ORV_MAIL_IO_FAILED;
}

// Every wait of the call, from the connection to the reply to QUIT, ends by one deadline
// of one time-out: a server that drips its replies, each inside the time-out, cannot
// stretch the call beyond it.
int CSMTPMailImpl::SendLine(const std::string& line) {
  const bool secret = std::strcmp(m_ctx.command, "AUTH") == 0;
  const std::string shown = secret ? MaskedAuthLine(line.data(), static_cast<int>(line.size())) : std::string();
  const int status = m_dialogue.Send(line, m_deadline, secret ? shown.c_str() : nullptr);
  return status == LineDialogue::kOk ? 0 : Failure(status, kSendLabel, "Send");
}

// Message data goes to the socket a block of whole pieces at a time (one system call),
// each piece traced on its own as the progress display counts them.
int CSMTPMailImpl::SendData(const char* data, int length, bool more) {
  if (DebugTraceLevel() >= ORV_TRACE_INFO) {
    for (int at = 0; at < length; at += smtp_limits::kDataPiece) {
      const std::string copy(data + at, static_cast<size_t>(std::min(smtp_limits::kDataPiece, length - at)));
      DebugTrace(ORV_TRACE_INFO, kSendLabel, "%s%s\n", kSendPrefix, copy.c_str());
    }
  }
  const int status = m_dialogue.SendData(data, static_cast<size_t>(length), more, m_deadline, false);
  return status == LineDialogue::kOk ? 0 : Failure(status, kSendLabel, "Send");
}

int CSMTPMailImpl::RecvResponse() {
  m_ctx.haveUser = !m_user.empty();
  m_ctx.firstEhloReply = true;
  int extraReads = 0;
  std::string text;
  for (;;) {
    m_reply.Clear();
    const int status = m_dialogue.ReadReply(&text, CSMTPReply::IsLastLine, m_deadline);
    if (status != LineDialogue::kOk) return Failure(status, kRecvLabel, "Receive");
    m_reply.Feed(text.data(), static_cast<int>(text.size()));
    m_lastReply = LastLine(text);
    int result = m_reply.Judge(m_ctx, &extraReads);
    if (result != CSMTPReply::kReadAnother) return result;
  }
}

int CSMTPMailImpl::Greet(const char* command) {
  m_ctx.command = command;
  m_pipelining = false;
  std::string line = std::string(command) + " " + GreetingName(*m_socket.get()) + "\r\n";
  if (int rc = SendLine(line)) return rc;
  const int rc = RecvResponse();
  m_pipelining = rc == 0 && std::strcmp(command, "EHLO") == 0 && CSMTPReply::OffersExtension(m_reply.Text(), "PIPELINING");
  return rc;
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

int CSMTPMailImpl::DataCommand() {
  m_ctx.command = "DATA";
  if (int rc = SendLine("DATA\r\n")) return rc;
  return RecvResponse();
}

int CSMTPMailImpl::Data(const char* charset) {
  m_inData = true;
  m_piece.clear();
  m_stuffer.Restart();
  int rc = 0;
  if (m_mode == kCompose) {
    rc = ComposeMessage(m_compose, charset, *this);
  } else if (m_mode == kWriter) {
    rc = m_writer(*this);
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
  m_piece += m_mode == kWriter ? ".\r\n" : "\r\n\r\n.\r\n";
  m_ctx.command = "END";
  if ((rc = FlushData(false)) != 0) return rc;
  m_inData = false;
  return RecvResponse();
}

int CSMTPMailImpl::Quit() {
  m_ctx.command = "QUIT";
  if (int rc = SendLine("QUIT\r\n")) return rc;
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
  m_greeted = false;
  m_inData = false;
  m_pipelining = false;
  m_sessionOpen = false;
}

// After a failed step the server still hears QUIT when the connection stands (RFC 5321
// 4.1.1.10), except in the clear where TLS was required and did not come about.
void CSMTPMailImpl::QuitAfterFailure(int rc) {
  // Inside message data a QUIT would be taken for data: closing discards the message.
  if (!m_greeted || m_inData || rc == ORV_MAIL_TIMEOUT || rc == ORV_MAIL_IO_FAILED || rc == ORV_MAIL_NO_STARTTLS ||
      rc == ORV_MAIL_TLS_FAILED)
    return;
  const std::string lastReply = m_lastReply;
  const int lastCode = m_ctx.lastCode;
  if (int quit = Quit()) DebugTrace(ORV_TRACE_WARN, "CSMTPMailImpl::Quit", "no 221 reply to QUIT (%d)\n", quit);
  m_lastReply = lastReply;  // the reply that decided the send, not the one to QUIT
  m_ctx.lastCode = lastCode;
}

void CSMTPMailImpl::StartSend() {
  m_greetingCode = 0;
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

// A login asked for (a method and a user name) must happen: without AUTH in the EHLO
// reply the send fails rather than go on unauthenticated.
int CSMTPMailImpl::Login() {
  if (m_ctx.method == AUTH_NONE) return 0;
  if (!m_ctx.authOffered) {
    if (m_user.empty() && !UsesOAuth()) return 0;  // an OAuth2 login is always asked for
    const bool tlsWouldHelp = !m_socket->isSecure() && smtp_security::OffersStartTls(m_reply.Text());
    DebugTrace(ORV_TRACE_ERROR, "CSMTPMailImpl::Login", "the server offers no AUTH%s\n",
               tlsWouldHelp ? " before STARTTLS" : "");
    return tlsWouldHelp ? ORV_MAIL_AUTH_NEEDS_TLS : ORV_MAIL_AUTH_UNSUPPORTED;
  }
  return Authenticate();
}

// EHLO first (through STARTTLS when asked for); HELO only when the server refuses EHLO,
// and never when the call has run out of time or lost its connection.
int CSMTPMailImpl::Hello() {
  const bool upgrade = m_security == ORV_MAIL_STARTTLS;
  int rc = upgrade ? UpgradeToTls() : Greet("EHLO");
  if (rc == 0) return Login();
  if (upgrade || rc == ORV_MAIL_TIMEOUT || rc == ORV_MAIL_IO_FAILED || rc == ORV_MAIL_AUTH_UNSUPPORTED) return rc;
  rc = Greet("HELO");
  if (rc == 0 && m_ctx.method != AUTH_NONE && !m_user.empty()) rc = ORV_MAIL_AUTH_UNSUPPORTED;
  return rc;
}

int CSMTPMailImpl::Transaction(const char* charset) {
  m_refused = false;
  int rc;
  if (m_pipelining) {
    rc = PipelinedEnvelope();
  } else {
    rc = MailFrom();
    if (rc == 0) rc = RcptTo();
    if (rc == 0) rc = DataCommand();
  }
  if (rc == 0) rc = Data(charset);
  if (rc == 0 && m_refused) rc = ORV_MAIL_BAD_TO;
  return rc;
}

int CSMTPMailImpl::SendMail(const char* charset) {
  if (!m_socket) return ORV_MAIL_NO_MEMORY;
  if (int rc = CheckPaths()) return Finish(rc);
  if (m_sessionOpen) return Finish(SendInSession(charset));
  m_deadline = Deadline::In(m_timeout);
  int rc = UsesOAuth() ? FetchToken() : 0;
  if (rc != 0) return Finish(rc);
  rc = Connect();
  if (rc == 0) rc = Hello();
  if (rc == 0) rc = Transaction(charset);
  if (rc == 0 || rc == ORV_MAIL_BAD_TO) QuitAccepted();
  else QuitAfterFailure(rc);
  EndSession();
  wipeToken();
  return Finish(rc);
}

// RFC 5321 4.5.3.1: a local part of at most 64 octets, a domain of at most 255, a path
// ("<" address ">") of at most 256. Refused before any connection, naming the address.
int CSMTPMailImpl::CheckPaths() {
  std::string overlong = OverlongPath(m_addresses);
  if (overlong.empty()) return 0;
  DebugTrace(ORV_TRACE_ERROR, "CSMTPMailImpl::SendMail", "address over the RFC 5321 limits: %s\n", overlong.c_str());
  m_errorMessage = overlong;
  return ORV_MAIL_ADDRESS_TOO_LONG;
}

int CSMTPMailImpl::Open() {
  if (!m_socket) return ORV_MAIL_NO_MEMORY;
  m_deadline = Deadline::In(m_timeout);
  int rc = UsesOAuth() ? FetchToken() : 0;
  if (rc != 0) return rc;
  rc = Connect();
  if (rc == 0) {
    m_refused = false;
    // An OAuth2 login needs EHLO, whatever the greeting says.
    if (m_security == ORV_MAIL_STARTTLS) {
      rc = UpgradeToTls();
      if (rc == 0) rc = Login();
    } else if (m_ctx.esmtp || UsesOAuth()) {
      rc = Greet("EHLO");
      if (rc == 0) rc = Login();
    } else {
      rc = Greet("HELO");
      if (rc == 0 && m_ctx.method != AUTH_NONE && !m_user.empty()) rc = ORV_MAIL_AUTH_UNSUPPORTED;
    }
  }
  if (rc != 0) {
    QuitAfterFailure(rc);
    EndSession();
  }
  wipeToken();
  return rc;
}

int CSMTPMailImpl::Close() {
  QuitAccepted();
  EndSession();
  return 0;
}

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
    for (const char* text : {from, to, subject, message})
      if (!IsValidUtf8(text, std::strlen(text))) {
        DebugTrace(ORV_TRACE_ERROR, "CSMTPMailImpl::SendMail", "a text is not valid UTF-8\n");
        return ORV_MAIL_BAD_TEXT;
      }
  }
  m_mode = kCompose;
  m_compose.subject = subject;
  m_compose.message = message;
  m_compose.attachmentPaths = m_compose.attachmentNames = attachments != nullptr ? attachments : "";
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

// CSMTPMailImpl: the connection and the dialogue of the SMTP session (RFC 5321), the
// greeting, STARTTLS (RFC 3207), the message data and QUIT, and the two session shapes.
// The AUTH mechanisms are in SMTPMailAuth.cpp, the envelope in SMTPMailEnvelope.cpp, the
// send forms in SMTPMailForms.cpp, several messages per connection in SMTPMailSession.cpp.
#include "source/notify/mail/SMTPMailImpl.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "frame/DebugTrace.hpp"
#include "source/notify/mail/SMTPLimits.hpp"
#include "source/notify/mail/SMTPSecurity.hpp"
#include "source/util/net/Connect.hpp"
#include "source/util/net/LineDialogue.hpp"
#include "source/util/net/LocalHostCache.hpp"
#include "source/util/net/OrvSocket.hpp"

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
  if (CachedLocalHost(&local, socket.deadline()) && !local.canonicalName.empty()) return local.canonicalName;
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
  // Implicit TLS (RFC 8314) starts inside the connect, before anything is read.
  const net::TlsSettings* implicitTls = m_security == ORV_MAIL_TLS ? &m_tls : nullptr;
  const int connected = net::ConnectOn(m_socket.get(), {m_server, port}, net::ProxySettings(), implicitTls, m_timeout);
  if (int rc = smtp_security::ConnectResult(m_socket.get(), connected, m_server)) return rc;
  m_socket->setNoDelay();  // the end of DATA must not wait for a delayed ACK
  m_dialogue.Attach(&m_stream);
  m_stuffer.Restart();
  m_piece.clear();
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
  if ((rc = smtp_security::Upgrade(m_socket.get(), m_dialogue, m_deadline, m_reply.Text(), m_server, m_tls)) != 0)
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

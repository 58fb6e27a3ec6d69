// CSMTPMailImpl: the library's one SMTP client (RFC 5321) with EHLO, STARTTLS (RFC 3207)
// or implicit TLS, AUTH LOGIN, PLAIN (RFC 4616) and CRAM-MD5 (RFC 2195) as RFC 4954
// describes them, over the line-dialogue engine; the mail object and the e-mail channel
// both send through it. One connection per message, or several messages over one
// (OpenSession). Every call ends within its time-out, whatever the server does. One
// object runs one session at a time; it is not shared between threads.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "orvnotify/orvnotify_mail.h"
#include "source/notify/mail/SMTPAddress.hpp"
#include "source/notify/mail/SMTPComposer.hpp"
#include "source/notify/mail/SMTPDotStuffing.hpp"
#include "source/notify/mail/SMTPReply.hpp"
#include "source/notify/mail/SMTPTokenSource.hpp"
#include "source/util/net/Deadline.hpp"
#include "source/util/net/LineDialogue.hpp"
#include "source/util/net/SocketLineStream.hpp"
#include "source/util/net/SocketRef.hpp"
#include "source/util/net/TlsSettings.hpp"

typedef int (*ORV_MailReader)(void* context, char* buffer, unsigned size);

class CSMTPMailImpl : public CSMTPDataSink {
 public:
  enum { kDefaultTimeoutMs = 15000 };
  enum Mode { kCompose = 0, kRaw = 1, kCallback = 2, kWriter = 3 };

  CSMTPMailImpl();
  ~CSMTPMailImpl() override;
  CSMTPMailImpl(const CSMTPMailImpl&) = delete;
  CSMTPMailImpl& operator=(const CSMTPMailImpl&) = delete;

  // Settings (texts are cut to 127 bytes; null or "" empties them).
  void SetServer(const char* server) { Store(&m_server, server); }
  void SetCharset(const char* charset) { Store(&m_charset, charset); }
  void SetUserName(const char* user) { Store(&m_user, user); }
  void SetPassword(const char* password) { Store(&m_password, password); }
  void SetPort(unsigned short port) { m_port = port; }
  // The same three without the mail object's 127-byte cut: the channel's own limits
  // (a server of 256, any password) were checked where it took them.
  void SetLoginUncut(const std::string& server, const std::string& user, const std::string& password) {
    m_server = server;
    m_user = user;
    m_password = password;
  }
  void SetAuthMethod(ORV_AuthMethod method) { m_ctx.method = method; }
  // Where the access token of an OAuth2 login (AUTH_XOAUTH2, AUTH_OAUTHBEARER,
  // AUTH_OAUTH_AUTO) comes from; null forgets it. The texts are copied.
  void SetOAuthToken(const ORV_OAuthToken* token) { m_tokenSource.Set(token); }
  void SetTokenSource(const CSMTPTokenSource& source) { m_tokenSource = source; }
  void SetSecurity(ORV_MailSecurity security) { m_security = security; }
  // The TLS of implicit TLS and of STARTTLS alike: the CA file that replaces the trust
  // store and the client certificate; empty fields take the call's (TrustStore.hpp).
  void SetTls(const net::TlsSettings& tls) { m_tls = tls; }
  ORV_MailSecurity Security() const { return m_security; }
  int SetTimeout(int ms);
  // A Message-ID (without the angle brackets) kept for every later composed message;
  // "" makes a fresh one each time. False for a text that cannot be a msg-id.
  bool SetMessageId(const char* id);
  // The composed form's copies, header fields and HTML alternative (CSMTPMail).
  void SetCopies(const std::string& cc, const std::string& bcc) {
    m_cc = cc;
    m_bcc = bcc;
  }
  bool AddHeaderField(const std::string& line);
  void ClearHeaderFields() { m_compose.extraHeaders.clear(); }
  void SetHtml(const std::string& html) { m_compose.html = html; }
  // The code of the server's last reply (0 before the first one).
  int LastReplyCode() const { return m_ctx.lastCode; }
  const std::string& Server() const { return m_server; }
  const std::string& Charset() const { return m_charset; }
  const std::string& UserName() const { return m_user; }
  const std::string& Password() const { return m_password; }
  unsigned short Port() const { return m_port; }
  ORV_AuthMethod AuthMethod() const { return m_ctx.method; }
  int Timeout() const { return m_timeout; }
  const std::string& ErrorMessage() const { return m_errorMessage; }
  // After a send: the server's reply line that decided it (code and text, e.g.
  // "501 5.1.3 bad address"): the refusal of a recipient when some were refused and the
  // others took the message, else the last reply read; "" when none was read.
  const std::string& LastReply() const { return m_outcomeReply; }
  // The code of the last send's greeting (0 when none was read).
  int GreetingCode() const { return m_greetingCode; }

  // The four ways to send one message in one session.
  int SendComposed(const char* from, const char* to, const char* subject, const char* message,
                   const char* attachments, const char* charset);
  int SendRaw(const char* from, const char* to, const char* data, unsigned long length);
  int SendFromReader(const char* from, const char* to, ORV_MailReader reader, void* context);
  int SendRecord(ORV_MailStruct& mail, int* conversionError);
  // The channel's form: the envelope as it goes out ("<a>" and "<b>,<c>") and the message
  // data from writer (header and body; it ends its last line with CR LF and leaves
  // transparency to the session), which returns 0 or a mail code.
  using MessageWriter = std::function<int(CSMTPDataSink& out)>;
  int SendWritten(const std::string& envelopeFrom, const std::string& envelopeTo, MessageWriter writer);

  // Several messages over one connection. OpenSession connects, greets and logs in; every
  // send above then goes over that connection (RSET before each message after the first,
  // RFC 5321 4.1.1.5), each within its own time-out, instead of a session of its own;
  // CloseSession sends QUIT and closes. A message that fails leaves the session open as
  // long as the connection stands (IsSessionOpen tells); a refused recipient does not
  // end it. OpenSession returns 0 or the code of the failed step, as a send would.
  int OpenSession();
  bool IsSessionOpen() const { return m_sessionOpen; }
  int CloseSession();

  // CSMTPDataSink: message data, dot-stuffed (RFC 5321 4.5.2), in pieces of at most
  // 2048 bytes.
  int Write(const char* data, int length) override;

 private:
  static void Store(std::string* field, const char* value);

  bool AddCopies(const char* from, const char* charset);
  int Connect();
  // more: further message data follows at once (OrvSocket::SEND_MORE).
  int SendData(const char* data, int length, bool more = false);
  int SendLine(const std::string& line);  // a command; an AUTH line is traced masked
  int RecvResponse();
  // The mail code of a dialogue failure (timed out, or any other).
  int Failure(int status, const char* label, const char* what) const;
  int Greet(const char* command);
  int UpgradeToTls();  // STARTTLS after the first EHLO, then EHLO again
  int AuthLogin(int variant);
  int AuthPlain(int variant);
  int AuthCramMd5(int variant);
  int Authenticate();
  // The OAuth2 login (SMTPMailOAuth.cpp).
  bool UsesOAuth() const;
  int FetchToken();  // before the connection: a token endpoint's failure sends nothing
  int AuthOAuth();
  int AuthOAuthOnce(bool bearer);
  int Reopen();  // a new connection up to EHLO, for a second login
  void wipeToken();
  int MailFrom();
  // What the recipients' replies came to: someone accepted, a refusal was permanent,
  // and the last refusal (its reply decides when nobody was accepted).
  struct RecipientTally {
    bool accepted = false, permanent = false;
    std::string lastReply;
    int lastCode = 0;
  };
  std::vector<std::string> EnvelopeRecipients() const;
  int TallyRecipient(int rc, const std::string& entry, RecipientTally* tally);
  int NoRecipient(const RecipientTally& tally);
  int RcptTo();
  int PipelinedEnvelope();  // RFC 2920, when EHLO offered PIPELINING
  int DataCommand();        // DATA and its 354
  int Data(const char* charset);  // the message after 354, the end of data and its reply
  int Quit();
  void QuitAccepted();
  int FlushData(bool more);

  int Hello();        // EHLO (or STARTTLS and EHLO again), the login; HELO when EHLO is refused
  int Login();        // AUTH when asked for; a login that cannot happen fails
  int Transaction(const char* charset);  // MAIL, RCPT, DATA of one message
  int CheckPaths();   // RFC 5321 path limits of the envelope
  int SendMail(const char* charset);  // EHLO-first session
  int Open();                         // greeting-decides session
  int SendOneMail2(ORV_MailStruct& mail, int* conversionError);
  int Close();
  void EndSession();
  void QuitAfterFailure(int rc);
  int NextInSession();  // a fresh time budget, RSET after the first message
  void EndSessionIfBroken(int rc);
  int SendInSession(const char* charset);

  bool LoginName(int variant, std::string* name) const;
  void StartSend();
  int Finish(int rc);

  std::string m_server, m_charset, m_user, m_password;
  unsigned short m_port = 25;
  ORV_MailSecurity m_security = ORV_MAIL_PLAIN;
  net::TlsSettings m_tls;
  int m_timeout = kDefaultTimeoutMs;
  bool m_refused = false;
  bool m_greeted = false;      // the server's greeting was read: QUIT makes sense
  bool m_inData = false;       // between DATA's 354 and the end of data
  bool m_pipelining = false;   // the last EHLO reply offered PIPELINING (RFC 2920)
  bool m_sessionOpen = false;  // OpenSession's connection stands
  int m_messagesInSession = 0;
  int m_greetingCode = 0;
  SMTPAddresses m_addresses;
  Mode m_mode = kCompose;
  SMTPComposeInput m_compose;
  std::string m_cc, m_bcc;  // copy recipients of the composed form
  const char* m_rawData = nullptr;
  unsigned long m_rawLength = 0;
  ORV_MailReader m_reader = nullptr;
  MessageWriter m_writer;
  void* m_readerContext = nullptr;
  std::string m_errorMessage;
  std::string m_lastReply;     // last line of the last reply read
  std::string m_refusedReply;  // last line of the first refused RCPT reply
  std::string m_outcomeReply;  // see LastReply
  SocketRef m_socket;
  SocketLineStream m_stream;
  LineDialogue m_dialogue;
  Deadline m_deadline;  // of the whole call (SetTimeout)
  SMTPReplyContext m_ctx;
  CSMTPTokenSource m_tokenSource;
  std::string m_token;  // the access token of the current session
  CSMTPReply m_reply;
  // Data writer state: the pending piece and the transparency of the lines in it.
  std::string m_piece;
  CSMTPDotStuffer m_stuffer;
};

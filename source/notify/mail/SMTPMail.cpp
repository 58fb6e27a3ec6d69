// CSMTPMail: the exported mail object, forwarding to CSMTPMailImpl. Without an
// implementation (out of memory) every send answers ORV_MAIL_NO_MEMORY.
#include "frame/ExportEdge.hpp"
#include "orvnotify/CSMTPMail.hpp"
#include "source/notify/mail/SMTPMailImpl.hpp"

// A constructor that throws (not only one that cannot allocate) leaves no implementation.
CSMTPMail::CSMTPMail() : m_impl(ExportEdge(nullptr, [] { return new CSMTPMailImpl; })) {}

// The delegated constructor has already finished, so m_impl is either null or usable. If a setter
// throws, the object remains usable with the settings made before it.
CSMTPMail::CSMTPMail(const char* server, unsigned short port, const char* charset) : CSMTPMail() {
  if (m_impl == nullptr) return;
  ExportEdge([&] {
    m_impl->SetServer(server);
    m_impl->SetCharset(charset);
    m_impl->SetPort(port);
  });
}

// A port above 32767 passed as short arrives negative: its 16 bits are the port.
CSMTPMail::CSMTPMail(const char* server, short port, const char* charset)
    : CSMTPMail(server, static_cast<unsigned short>(port), charset) {}

// This overload keeps a call with a plain int such as 25 from being ambiguous between short and
// unsigned short. Only the low 16 bits count: 65561 becomes 25.
CSMTPMail::CSMTPMail(const char* server, int port, const char* charset)
    : CSMTPMail(server, static_cast<unsigned short>(port), charset) {}

// m_impl belongs to this object alone; deleting null is harmless when the constructor got none.
CSMTPMail::~CSMTPMail() { delete m_impl; }

// Copies the settings into this object's own implementation; the two objects never
// share one.
CSMTPMail& CSMTPMail::operator=(const CSMTPMail& other) {
  // If either side has no implementation, nothing is copied and the target keeps its settings.
  if (this == &other || m_impl == nullptr || other.m_impl == nullptr) return *this;
  // Only settings are copied. A message id set by SetMessageID and the results of the last send
  // are not carried over, and a new setting must be added to this list to be.
  ExportEdge([&] {
    m_impl->SetServer(other.m_impl->Server().c_str());
    m_impl->SetCharset(other.m_impl->Charset().c_str());
    m_impl->SetPort(other.m_impl->Port());
    m_impl->SetUserName(other.m_impl->UserName().c_str());
    m_impl->SetPassword(other.m_impl->Password().c_str());
    m_impl->SetAuthMethod(other.m_impl->AuthMethod());
    m_impl->SetTimeout(other.m_impl->Timeout());
    m_impl->SetSecurity(other.m_impl->Security());
  });
  return *this;
}

// Null sender, recipients, subject or message gives ORV_MAIL_BAD_ARGUMENT before any connection.
// Null attachments means none, and a null charset falls back to the object's own.
int CSMTPMail::SendMail(const char* from, const char* to, const char* subject, const char* message,
                        const char* attachments, const char* charset) {
  if (m_impl == nullptr) return ORV_MAIL_NO_MEMORY;
  return ExportEdge(ORV_MAIL_NO_MEMORY,
                    [&] { return m_impl->SendComposed(from, to, subject, message, attachments, charset); });
}

// The data is the complete message, headers included: no header is composed for it, only dot
// stuffing and the end of data are added. It is read during the call, so it must stay valid until
// the return; length 0 is refused.
int CSMTPMail::SendMail(const char* from, const char* to, const char* data, unsigned long length) {
  if (m_impl == nullptr) return ORV_MAIL_NO_MEMORY;
  return ExportEdge(ORV_MAIL_NO_MEMORY, [&] { return m_impl->SendRaw(from, to, data, length); });
}

// The reader is called only once the server has accepted DATA, with room for 2048 bytes each time.
// It returns 1 to 2048 for bytes supplied and 0 at the end; a negative or larger count stops the
// send with ORV_MAIL_CALLBACK_FAILED.
int CSMTPMail::SendMail(const char* from, const char* to, int (*reader)(void*, char*, unsigned), void* context) {
  if (m_impl == nullptr) return ORV_MAIL_NO_MEMORY;
  return ExportEdge(ORV_MAIL_NO_MEMORY, [&] { return m_impl->SendFromReader(from, to, reader, context); });
}

// The caller's record is changed: a zero length is replaced by the measured one. After a send with
// subject "abc" subjectLen is 3, so a longer subject put into the same record is cut to 3 bytes
// unless the length is set back to 0.
int CSMTPMail::SendMail(ORV_MailStruct& mail, int* conversionError) {
  if (m_impl == nullptr) return ORV_MAIL_NO_MEMORY;
  return ExportEdge(ORV_MAIL_NO_MEMORY, [&] { return m_impl->SendRecord(mail, conversionError); });
}

void CSMTPMail::SetSMTPServer(const char* server) {
  if (m_impl != nullptr) ExportEdge([&] { m_impl->SetServer(server); });
}
const char* CSMTPMail::GetSMTPServer() const { return m_impl != nullptr ? m_impl->Server().c_str() : ""; }
void CSMTPMail::SetSMTPPort(unsigned short port) {
  if (m_impl != nullptr) m_impl->SetPort(port);
}
void CSMTPMail::SetSMTPPort(short port) { SetSMTPPort(static_cast<unsigned short>(port)); }
void CSMTPMail::SetSMTPPort(int port) { SetSMTPPort(static_cast<unsigned short>(port)); }
unsigned short CSMTPMail::GetSMTPPort() const { return m_impl != nullptr ? m_impl->Port() : 0; }
void CSMTPMail::SetUserName(const char* user) {
  if (m_impl != nullptr) ExportEdge([&] { m_impl->SetUserName(user); });
}
const char* CSMTPMail::GetUserName() const { return m_impl != nullptr ? m_impl->UserName().c_str() : ""; }
void CSMTPMail::SetPassword(const char* password) {
  if (m_impl != nullptr) ExportEdge([&] { m_impl->SetPassword(password); });
}
const char* CSMTPMail::GetPassword() const { return m_impl != nullptr ? m_impl->Password().c_str() : ""; }
void CSMTPMail::SetAuthMethod(ORV_AuthMethod method) {
  if (m_impl != nullptr) m_impl->SetAuthMethod(method);
}
void CSMTPMail::SetOAuthToken(const ORV_OAuthToken* token) {
  if (m_impl != nullptr) ExportEdge([&] { m_impl->SetOAuthToken(token); });
}
ORV_AuthMethod CSMTPMail::GetAuthMethod() const { return m_impl != nullptr ? m_impl->AuthMethod() : AUTH_NONE; }
void CSMTPMail::SetCharset(const char* charset) {
  if (m_impl != nullptr) ExportEdge([&] { m_impl->SetCharset(charset); });
}
const char* CSMTPMail::GetCharSet() const { return m_impl != nullptr ? m_impl->Charset().c_str() : ""; }
const char* CSMTPMail::GetErrorMessage() const { return m_impl != nullptr ? m_impl->ErrorMessage().c_str() : ""; }
const char* CSMTPMail::GetLastReply() const { return m_impl != nullptr ? m_impl->LastReply().c_str() : ""; }
int CSMTPMail::SetTimeout(int ms) {
  if (m_impl == nullptr) return 0;
  return ExportEdge(0, [&] { return m_impl->SetTimeout(ms); });
}

// The id stays for later composed messages until it is replaced; null or "" brings back a fresh id
// per message. A refused id, such as "abc" without "@", leaves the earlier one in force.
bool CSMTPMail::SetMessageID(const char* id) {
  if (m_impl == nullptr) return false;
  return ExportEdge(false, [&] { return m_impl->SetMessageId(id); });
}

int CSMTPMail::GetLastReplyCode() const { return m_impl != nullptr ? m_impl->LastReplyCode() : 0; }

// Set this before sending: Connect starts TLS ahead of the greeting for ORV_MAIL_TLS, while
// ORV_MAIL_STARTTLS upgrades after the first EHLO.
void CSMTPMail::SetSecurity(ORV_MailSecurity security) {
  if (m_impl != nullptr) m_impl->SetSecurity(security);
}

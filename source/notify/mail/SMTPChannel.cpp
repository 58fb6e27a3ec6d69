// The e-mail channel's exported pieces: the CSMTPChannel handle, forwarding to its
// implementation, and its factory CORVNotify::EstabChannelSMTP, which checks its
// arguments in a fixed order, fills the SMTP sender's pool slot on first use and returns
// a handle that owns a new implementation.
#include <cstring>
#include <memory>
#include <new>

#include "frame/DebugTrace.hpp"
#include "frame/ExportEdge.hpp"
#include "frame/SharedImpl.hpp"
#include "frame/FactoryError.hpp"
#include "frame/SenderPool.hpp"
#include "orvnotify/CORVNotify.hpp"
#include "orvnotify/CSMTPChannel.hpp"
#include "source/notify/mail/SMTPChannelImpl.hpp"
#include "source/notify/mail/SMTPCharset.hpp"
#include "source/notify/mail/SMTPLimits.hpp"
#include "source/notify/mail/SMTPSender.hpp"

namespace {

const char kDefaultSubject[] = "Halvern Email Notification";

bool Missing(const char* text, size_t limit) {
  return text == nullptr || *text == '\0' || std::strlen(text) > limit;
}

// The given length, or the measured one when 0; never past the terminator.
unsigned UsedLength(const char* text, unsigned given) {
  unsigned measured = static_cast<unsigned>(std::strlen(text));
  return (given == 0 || given > measured) ? measured : given;
}

}  // namespace

CSMTPChannel::CSMTPChannel(CSMTPChannelImpl* impl) : m_impl(impl) {}
// Copies share one implementation (frame/SharedImpl.hpp); the last one deletes it.
CSMTPChannel::CSMTPChannel(const CSMTPChannel& other) : m_impl(ShareImpl(other.m_impl)) {}
CSMTPChannel& CSMTPChannel::operator=(const CSMTPChannel& other) {
  if (this != &other) AssignShared(m_impl, other.m_impl);
  return *this;
}
CSMTPChannel::~CSMTPChannel() { DropImpl(m_impl); }

void CSMTPChannel::Release() { delete this; }

int CSMTPChannel::SendMessage(const char* message, unsigned length) {
  return SendMail(kDefaultSubject, sizeof kDefaultSubject - 1, message, length, nullptr);
}

int CSMTPChannel::SendMail(const char* subject, unsigned subjectLength, const char* message, unsigned messageLength,
                           const char* attachments) {
  if (m_impl == nullptr) return 0;
  return ExportEdge(ORV_MAIL_NO_MEMORY, [&] {
    return m_impl->SendMail(subject, subjectLength, message, messageLength, attachments);
  });
}

int CSMTPChannel::RecvResponse() { return m_impl != nullptr ? m_impl->m_lastResult : ORV_MAIL_NO_SENDER_OBJECT; }

void CSMTPChannel::SetTimeout(int seconds) {
  if (m_impl != nullptr) ExportEdge([&] { m_impl->SetTimeout(seconds); });
}

void CSMTPChannel::SetAuth(ORV_AuthMethod method, const char* user, const char* password) {
  if (m_impl != nullptr) ExportEdge([&] { m_impl->SetAuth(method, user, password); });
}

void CSMTPChannel::SetOAuthToken(const ORV_OAuthToken* token) {
  if (m_impl != nullptr) ExportEdge([&] { m_impl->m_tokenSource.Set(token); });
}

void CSMTPChannel::SetSecurity(ORV_MailSecurity security) {
  if (m_impl != nullptr) m_impl->m_security = security;
}

CSMTPChannel* CORVNotify::EstabChannelSMTP(const char* from, unsigned fromLength, const char* to,
                                           unsigned toLength, const char* server, unsigned short port,
                                           const char* textCharset, const char* mailCharset) {
  return ExportEdge(nullptr, [&]() -> CSMTPChannel* {
    if (Missing(server, smtp_limits::kFactoryServerMax)) return SetFactoryError(ORV_MAIL_BAD_SERVER), nullptr;
    if (Missing(from, smtp_limits::kFactoryAddressMax)) return SetFactoryError(ORV_MAIL_BAD_FROM), nullptr;
    if (Missing(to, smtp_limits::kFactoryAddressMax)) return SetFactoryError(ORV_MAIL_BAD_TO), nullptr;
    // A line break in sender, recipients or server would reach the SMTP commands.
    if (std::strpbrk(from, "\r\n") || std::strpbrk(to, "\r\n") || std::strpbrk(server, "\r\n")) {
      DebugTrace(ORV_TRACE_ERROR, "CORVNotify::EstabChannelSMTP",
                 "line break in the sender, recipients or server\n");
      return SetFactoryError(ORV_MAIL_BAD_ARGUMENT), nullptr;
    }
    if (!IsMailCharsetName(textCharset) || !IsMailCharsetName(mailCharset)) {
      DebugTrace(ORV_TRACE_ERROR, "CORVNotify::EstabChannelSMTP", "charset name refused\n");
      return SetFactoryError(ORV_MAIL_BAD_ARGUMENT), nullptr;
    }
    if (!CreateSMTPSender()) return SetFactoryError(ORV_MAIL_NO_SENDER_OBJECT), nullptr;
    // Owned here until the handle takes it, so a throwing setter cannot leak it.
    std::unique_ptr<CSMTPChannelImpl> impl(
        NewSharedNoThrow<CSMTPChannelImpl>(static_cast<CSMTPSender*>(PoolGet(kSlotSMTP))));
    if (impl == nullptr) return nullptr;
    impl->m_server = server;
    impl->m_port = port;
    impl->SetCharsets(textCharset, mailCharset);
    impl->SetAddresses(from, UsedLength(from, fromLength), to, UsedLength(to, toLength));
    auto* handle = new (std::nothrow) CSMTPChannel(impl.get());
    if (handle != nullptr) static_cast<void>(impl.release());  // the handle owns it now
    return handle;
  });
}

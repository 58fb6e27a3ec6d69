// CORVNotify: the static channel factories and the last-error slot. Each factory checks
// its arguments in a fixed order, fills its sender's pool slot on first use and returns
// a handle that owns a new implementation.
#include <cstring>
#include <new>

#include "frame/ChannelFactory.hpp"
#include "frame/DebugTrace.hpp"
#include "orvnotify/CORVNotify.hpp"
#include "orvnotify/CSMTPChannel.hpp"
#include "frame/SenderPool.hpp"
#include "source/notify/mail/SMTPChannelImpl.hpp"
#include "source/notify/mail/SMTPLimits.hpp"
#include "source/notify/mail/SMTPSender.hpp"

int CORVNotify::m_err = 0;

int CORVNotify::GetError() { return __atomic_load_n(&m_err, __ATOMIC_RELAXED); }

namespace {

bool Missing(const char* text, size_t limit) { return text == nullptr || *text == '\0' || std::strlen(text) > limit; }

// The given length, or the measured one when 0; never past the terminator.
unsigned UsedLength(const char* text, unsigned given) {
  unsigned measured = static_cast<unsigned>(std::strlen(text));
  return (given == 0 || given > measured) ? measured : given;
}

}  // namespace

CSMTPChannel* CORVNotify::EstabChannelSMTP(const char* from, unsigned fromLength, const char* to, unsigned toLength,
                                           const char* server, unsigned short port, const char* textCharset,
                                           const char* mailCharset) {
  try {
    if (Missing(server, smtp_limits::kFactoryServerMax)) return SetFactoryError(ORV_MAIL_BAD_SERVER), nullptr;
    if (Missing(from, smtp_limits::kFactoryAddressMax)) return SetFactoryError(ORV_MAIL_BAD_FROM), nullptr;
    if (Missing(to, smtp_limits::kFactoryAddressMax)) return SetFactoryError(ORV_MAIL_BAD_TO), nullptr;
    // A line break in sender, recipients or server would reach the SMTP commands.
    if (std::strpbrk(from, "\r\n") || std::strpbrk(to, "\r\n") || std::strpbrk(server, "\r\n")) {
      DebugTrace(ORV_TRACE_ERROR, "CORVNotify::EstabChannelSMTP", "line break in the sender, recipients or server\n");
      return SetFactoryError(ORV_MAIL_BAD_ARGUMENT), nullptr;
    }
    if (!CreateSMTPSender()) return SetFactoryError(ORV_MAIL_NO_SENDER_OBJECT), nullptr;
    auto* impl = new (std::nothrow) CSMTPChannelImpl(static_cast<CSMTPSender*>(PoolGet(kSlotSMTP)));
    if (impl == nullptr) return nullptr;
    impl->m_server = server;
    impl->m_port = port;
    impl->SetCharsets(textCharset, mailCharset);
    impl->SetAddresses(from, UsedLength(from, fromLength), to, UsedLength(to, toLength));
    auto* handle = new (std::nothrow) CSMTPChannel(impl);
    if (handle == nullptr) delete impl;
    return handle;
  } catch (...) {
    return nullptr;
  }
}

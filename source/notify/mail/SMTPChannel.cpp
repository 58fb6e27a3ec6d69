// CSMTPChannel: the exported e-mail channel handle, forwarding to its implementation.
#include <cstring>

#include "frame/ChannelFactory.hpp"
#include "orvnotify/CSMTPChannel.hpp"
#include "source/notify/mail/SMTPChannelImpl.hpp"

namespace {
const char kDefaultSubject[] = "Halvern Email Notification";
}

CSMTPChannel::CSMTPChannel(CSMTPChannelImpl* impl) : m_impl(impl) {}
CSMTPChannel::CSMTPChannel(const CSMTPChannel& other) : m_impl(other.m_impl) {}
CSMTPChannel& CSMTPChannel::operator=(const CSMTPChannel& other) {
  m_impl = other.m_impl;
  return *this;
}
CSMTPChannel::~CSMTPChannel() { delete m_impl; }

void CSMTPChannel::Release() { delete this; }

int CSMTPChannel::SendMessage(const char* message, unsigned length) {
  return SendMail(kDefaultSubject, sizeof kDefaultSubject - 1, message, length, nullptr);
}

int CSMTPChannel::SendMail(const char* subject, unsigned subjectLength, const char* message, unsigned messageLength,
                           const char* attachments) {
  if (m_impl == nullptr) return 0;
  return NoThrow(ORV_MAIL_NO_MEMORY, [&] { return m_impl->SendMail(subject, subjectLength, message, messageLength, attachments); });
}

int CSMTPChannel::RecvResponse() { return m_impl != nullptr ? m_impl->m_lastResult : ORV_MAIL_NO_SENDER_OBJECT; }

void CSMTPChannel::SetTimeout(int seconds) {
  if (m_impl != nullptr) NoThrowVoid([&] { m_impl->SetTimeout(seconds); });
}

void CSMTPChannel::SetAuth(ORV_AuthMethod method, const char* user, const char* password) {
  if (m_impl != nullptr) NoThrowVoid([&] { m_impl->SetAuth(method, user, password); });
}

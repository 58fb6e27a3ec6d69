// The IM channel's exported pieces: the CIMChannel handle, forwarding to its
// implementation, and the factory members CORVNotify::EstabChannelIM and ResetChannelIM.
#include <cstring>
#include <memory>
#include <new>

#include "frame/ExportEdge.hpp"
#include "frame/SharedImpl.hpp"
#include "frame/FactoryError.hpp"
#include "orvnotify/CIMChannel.hpp"
#include "orvnotify/CORVNotify.hpp"
#include "source/notify/im/IMChannelImpl.hpp"
#include "source/notify/im/IMFactory.hpp"
#include "source/notify/im/IMNames.hpp"
#include "source/notify/im/IMSenderPool.hpp"

// Takes over the caller's share without adding one. The destructor drops it, so the caller must
// give up its own ownership, as EstabChannelIM does with release().
CIMChannel::CIMChannel(CIMChannelImpl* impl) : m_impl(impl) {}
// Copies share one implementation (frame/SharedImpl.hpp); the last one deletes it.
CIMChannel::CIMChannel(const CIMChannel& other) : m_impl(ShareImpl(other.m_impl)) {}
CIMChannel& CIMChannel::operator=(const CIMChannel& other) {
  if (this != &other) AssignShared(m_impl, other.m_impl);
  return *this;
}
CIMChannel::~CIMChannel() { DropImpl(m_impl); }

// Like the other setters, does nothing on a handle without an implementation. Copies of the handle
// share the setting, because they share the implementation.
void CIMChannel::SetTimeout(int seconds) {
  if (m_impl) ExportEdge([&] { m_impl->SetTimeout(seconds); });
}

void CIMChannel::SetServer(IM_TYPE type, const char* host, unsigned short port) {
  if (m_impl) ExportEdge([&] { m_impl->SetServer(static_cast<int>(type), host, port); });
}

void CIMChannel::SetProxy(PROXY_TYPE type, const char* host, unsigned short port, const char* user,
                          const char* password) {
  if (m_impl) ExportEdge([&] { m_impl->SetProxy(static_cast<int>(type), host, port, user, password); });
}

int CIMChannel::SendMessage(const char* text, unsigned int length) {
  // A plain message is an instant message marked as US-ASCII.
  return SendIM(text, length, MUL_US_ASCII, nullptr);
}

// The last argument is ignored. Without an implementation the result is 0.
int CIMChannel::SendIM(const char* text, unsigned int length, MUL_TYPE charset, const char*) {
  if (!m_impl) return 0;
  return ExportEdge(0, [&] { return m_impl->SendIM(text, length, static_cast<int>(charset)); });
}

int CIMChannel::RecvResponse() { return m_impl ? m_impl->RecvResponse() : ORV_IM_NO_SENDER; }

// Deletes the handle itself, so it must have been made with new, as EstabChannelIM does, and must
// not be used afterwards.
void CIMChannel::Release() {
  // Done explicitly because copies may keep the shared implementation alive after this handle is
  // gone; they are affected by it too.
  if (m_impl) ExportEdge([&] { m_impl->DropSender(); });
  delete this;
}

namespace {

// Null counts as empty: a null user or destination list is refused by the length tests, while a
// null password passes its own.
size_t Length(const char* text) { return text ? std::strlen(text) : 0; }

// The factory's checks, in order; 0 when the texts may be used.
int CheckTexts(const char* user, const char* password, const char* destinations) {
  // Lengths are measured before trimming, so blanks around the account count towards its limit.
  size_t userLength = Length(user);
  if (userLength == 0 || userLength > CIMChannelImpl::kMaxAccount) return ORV_IM_BAD_ACCOUNT;
  // Only the trimmed account is searched, so a line end after the name is tolerated while a
  // control character inside it is refused.
  if (im::HasControl(im::Trim(user, " \r\n\t"))) return ORV_IM_BAD_ACCOUNT;
  if (Length(password) > CIMChannelImpl::kMaxPassword || im::HasLineBreak(password)) return ORV_IM_BAD_ACCOUNT;
  size_t listLength = Length(destinations);
  if (listLength == 0 || listLength > CIMChannelImpl::kMaxDestinations) return ORV_IM_BAD_DESTINATION;
  // Semicolons are trimmed as well, so a list such as " ;; " becomes empty and is refused.
  std::string list = im::Trim(destinations, " \r\n\t;");
  if (list.empty() || im::HasControl(list)) return ORV_IM_BAD_DESTINATION;
  return 0;
}

}  // namespace

std::unique_ptr<CIMChannelImpl> MakeIMChannelImpl(int type, const char* user, const char* password,
                                                  const char* destinations, const char* host,
                                                  unsigned short port) {
  // The texts and the type are checked before a sender is taken from the pool, so these refusals
  // have nothing to give back.
  if (int refused = CheckTexts(user, password, destinations)) {
    SetFactoryError(refused);
    return nullptr;
  }
  if (type != IM_MSN && type != IM_ICQ && type != IM_AIM) {
    SetFactoryError(ORV_IM_NOT_SUPPORTED);
    return nullptr;
  }
  CIMSender* sender = TakePooledIMSender(type);
  if (sender == nullptr) {
    SetFactoryError(ORV_IM_NO_SENDER);
    return nullptr;
  }
  std::unique_ptr<CIMChannelImpl> impl(NewSharedNoThrow<CIMChannelImpl>(sender));
  if (impl == nullptr) {
    // No implementation exists to look after the sender, so it has to go back to the pool here.
    ReleasePooledIMSender(sender);
    return nullptr;
  }
  impl->SetServer(type, host, port);
  impl->SetSource(user, password);
  impl->SetDestination(destinations);
  return impl;
}

int ResetIMChannel(int type) {
  // The factory error is set only on failure; a successful reset leaves it as it was.
  if (ResetPooledIMSender(type)) return 0;
  SetFactoryError(ORV_IM_NOT_SUPPORTED);
  return ORV_IM_NOT_SUPPORTED;
}

CIMChannel* CORVNotify::EstabChannelIM(IM_TYPE type, const char* user, const char* password,
                                       const char* destinations, const char* host, unsigned short port) {
  return ExportEdge(nullptr, [&]() -> CIMChannel* {
    std::unique_ptr<CIMChannelImpl> impl =
        MakeIMChannelImpl(static_cast<int>(type), user, password, destinations, host, port);
    if (impl == nullptr) return nullptr;
    // impl keeps ownership until the handle exists. If this allocation gives null, leaving the
    // function destroys the implementation and the caller gets null.
    CIMChannel* handle = new (std::nothrow) CIMChannel(impl.get());
    if (handle != nullptr) static_cast<void>(impl.release());  // the handle owns it now
    return handle;
  });
}

int CORVNotify::ResetChannelIM(IM_TYPE type) {
  return ExportEdge(ORV_IM_NO_SENDER, [&] { return ResetIMChannel(static_cast<int>(type)); });
}

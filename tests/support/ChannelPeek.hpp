// Test access to the implementation behind an e-mail channel handle.
#pragma once

#include "orvnotify/CSMTPChannel.hpp"
#include "source/notify/mail/SMTPChannelImpl.hpp"

namespace orvtest {

struct ChannelPeek : CSMTPChannel {
  // Reads the protected member through a member pointer, which needs no downcast.
  static CSMTPChannelImpl* Impl(CSMTPChannel* channel) { return channel->*(&ChannelPeek::m_impl); }
  // A handle without implementation, as an allocation failure would leave it.
  ChannelPeek() : CSMTPChannel(nullptr) {}
  ~ChannelPeek() override = default;
};

}  // namespace orvtest

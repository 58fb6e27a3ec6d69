// Test access to the implementation behind an e-mail channel handle.
#pragma once

#include "orvnotify/CSMTPChannel.hpp"
#include "source/notify/SMTPChannelImpl.hpp"

namespace orvtest {

struct ChannelPeek : CSMTPChannel {
  static CSMTPChannelImpl* Impl(CSMTPChannel* channel) { return static_cast<ChannelPeek*>(channel)->m_impl; }
  // A handle without implementation, as an allocation failure would leave it.
  ChannelPeek() : CSMTPChannel(nullptr) {}
  ~ChannelPeek() override = default;
};

}  // namespace orvtest

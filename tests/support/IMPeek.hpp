// Test access to the IM channel: the implementation behind a handle, a scripted sender
// that records what the channel asks of it, and a clock that tests move by hand.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "orvnotify/CIMChannel.hpp"
#include "source/notify/im/IMChannelImpl.hpp"
#include "source/notify/im/IMSender.hpp"

namespace orvtest {

struct IMPeek : CIMChannel {
  static CIMChannelImpl* Impl(CIMChannel* channel) { return channel->*(&IMPeek::m_impl); }
  IMPeek() : CIMChannel(nullptr) {}
  ~IMPeek() override = default;
};

// A sender without a network: login succeeds unless the password is "wrong" (then
// -7000032); a destination named "fail" fails with -7000030. Every call is recorded.
class FakeIMSender : public CIMSender {
 public:
  explicit FakeIMSender(int kind);
  ~FakeIMSender() override;

  bool login(const im::IMAccount& account) override;
  bool sendMsg(const std::string& destination, const char* text, unsigned int length, int mulType,
               std::string* reply) override;
  bool logout() override;
  bool isAlive() override { return m_alive; }

  struct Message {
    std::string destination;
    std::string text;
    int mulType;
  };
  std::vector<Message> messages;
  int logins = 0;
  int logouts = 0;
  bool m_alive = false;

  // Senders alive in the process, and how many FakeIMSender were made.
  static std::atomic<int> s_live;
  static std::atomic<int> s_made;
  // Makes FakeIMSender for every IM type (for SetIMSenderMakerForTest).
  static CIMSender* Make(int type);
};

// A sleep for im::SetSleepForTest: the IM pauses pass at once, each one remembered.
struct InstantPauses {
  static std::vector<int64_t> sleeps;  // guarded by lock
  static std::mutex lock;
  static void Sleep(int64_t ms);
  // Installs the sleep (with no pause remembered yet); Uninstall restores the real one.
  static void Install();
  static void Uninstall();
};

}  // namespace orvtest

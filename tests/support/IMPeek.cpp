// The scripted IM sender and manual clock of the IM tests.
#include "support/IMPeek.hpp"

#include "orvnotify/orvnotify_im.h"
#include "source/notify/im/IMClock.hpp"

namespace orvtest {

std::atomic<int> FakeIMSender::s_live{0};
std::atomic<int> FakeIMSender::s_made{0};

FakeIMSender::FakeIMSender(int kind) : CIMSender(kind) {
  ++s_live;
  ++s_made;
}

FakeIMSender::~FakeIMSender() {
  FakeIMSender::logout();
  --s_live;
}

bool FakeIMSender::login(const im::IMAccount& account) {
  ++logins;
  if (account.password.get() == "wrong") return setResult(ORV_IM_REFUSED);
  m_alive = true;
  return setResult(0);
}

bool FakeIMSender::sendMsg(const std::string& destination, const char* text, unsigned int length, int mulType,
                           std::string*) {
  if (destination == "fail") return setResult(ORV_IM_NOT_REACHED);
  messages.push_back({destination, std::string(text, length), mulType});
  return setResult(0);
}

bool FakeIMSender::logout() {
  if (m_alive) ++logouts;
  m_alive = false;
  return CIMSender::logout();
}

CIMSender* FakeIMSender::Make(int type) { return new FakeIMSender(type); }

std::atomic<int64_t> ManualClock::now{0};
std::vector<int64_t> ManualClock::sleeps;
std::mutex ManualClock::lock;

void ManualClock::Sleep(int64_t ms) {
  {
    std::lock_guard<std::mutex> hold(lock);
    sleeps.push_back(ms);
  }
  now += ms;
}

void ManualClock::Install() {
  now = 1000000;
  {
    std::lock_guard<std::mutex> hold(lock);
    sleeps.clear();
  }
  im::SetClockForTest(&ManualClock::Now, &ManualClock::Sleep);
}

void ManualClock::Uninstall() { im::SetClockForTest(nullptr, nullptr); }

}  // namespace orvtest

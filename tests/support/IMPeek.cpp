// The scripted IM sender and manual clock of the IM tests.
#include "support/IMPeek.hpp"

#include "orvnotify/orvnotify_im.h"
#include "source/notify/im/IMPause.hpp"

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
  // Counted before the password is looked at, so logins includes refused attempts. Only a success
  // sets m_alive.
  ++logins;
  if (account.password.get() == "wrong") return setResult(ORV_IM_REFUSED);
  m_alive = true;
  return setResult(0);
}

bool FakeIMSender::sendMsg(const std::string& destination, const char* text, unsigned int length, int mulType,
                           std::string*) {
  // A failed send leaves no entry in messages. The login state is not looked at here.
  if (destination == "fail") return setResult(ORV_IM_NOT_REACHED);
  messages.push_back({destination, std::string(text, length), mulType});
  return setResult(0);
}

// Counts only a logout that ends a live login: login, logout, logout leaves logouts at 1. The base
// class's logout runs each time.
bool FakeIMSender::logout() {
  if (m_alive) ++logouts;
  m_alive = false;
  return CIMSender::logout();
}

CIMSender* FakeIMSender::Make(int type) { return new FakeIMSender(type); }

std::vector<int64_t> InstantPauses::sleeps;
std::mutex InstantPauses::lock;

void InstantPauses::Sleep(int64_t ms) {
  std::lock_guard<std::mutex> hold(lock);
  sleeps.push_back(ms);
}

void InstantPauses::Install() {
  {
    // Cleared before the hook is set, so no pause remembered through it is lost.
    std::lock_guard<std::mutex> hold(lock);
    sleeps.clear();
  }
  im::SetSleepForTest(&InstantPauses::Sleep);
}

// Leaves sleeps filled, so a test can still look at them afterwards.
void InstantPauses::Uninstall() { im::SetSleepForTest(nullptr); }

}  // namespace orvtest

// Pool slots of the IM senders, with the pool's reference counted like a channel's.
#include "source/notify/im/IMSenderPool.hpp"

#include <atomic>

#include "frame/Locks.hpp"
#include "frame/SenderPool.hpp"
#include "orvnotify/orvnotify_im.h"
#include "source/notify/im/IMSender.hpp"

namespace {

// Shares one sender per network by counting the slot as a holder in its own right. Taking fills an
// empty slot and adds the caller's reference under the slot's lock; resetting and releasing empty
// it under the same lock, and whoever removed the sender drops the pool's reference.
std::atomic<IMSenderMaker> g_maker{nullptr};

struct Slot {
  int slot;
  CCriticalSection* lock;
};

bool SlotOf(int type, Slot* out) {
  // Function statics are built once, on first use, even with several threads. Separate locks let
  // one network's sender be created without holding up the others.
  static CCriticalSection msn("SDR_MSN");
  static CCriticalSection icq("SDR_ICQ");
  static CCriticalSection aim("SDR_AIM");
  switch (type) {
    case IM_MSN:
      *out = {kSlotMSN, &msn};
      return true;
    case IM_ICQ:
      *out = {kSlotICQ, &icq};
      return true;
    case IM_AIM:
      *out = {kSlotAIM, &aim};
      return true;
    default:
      return false;
  }
}

CIMSender* Make(int type) {
  IMSenderMaker maker = g_maker.load(std::memory_order_acquire);
  return maker ? maker(type) : NewIMSender(type);
}

}  // namespace

CIMSender* TakePooledIMSender(int type) {
  Slot s{};
  if (!SlotOf(type, &s)) return nullptr;
  CAutoLock hold(s.lock);
  auto* sender = static_cast<CIMSender*>(PoolGet(s.slot));
  if (sender == nullptr) {
    sender = Make(type);  // with the pool's reference
    if (sender == nullptr) return nullptr;
    PoolExchange(s.slot, sender);
  }
  // The reference is added before the lock is left; a new sender goes from 1 to 2 here.
  return sender->addRef();
}

bool ResetPooledIMSender(int type) {
  Slot s{};
  if (!SlotOf(type, &s)) return false;
  CBaseSender* old = nullptr;
  {
    CAutoLock hold(s.lock);
    old = PoolExchange(s.slot, nullptr);
  }
  // Outside the lock: a last reference logs out over the network.
  if (old != nullptr) old->releaseFromPool();
  return true;
}

void ReleasePooledIMSender(CIMSender* sender) {
  if (sender == nullptr) return;
  Slot s{};
  bool pooled = false;
  if (SlotOf(sender->kind(), &s)) {
    CAutoLock hold(s.lock);
    // The slot may have been reset and refilled since, and another channel's newer sender must
    // stay in it.
    if (PoolGet(s.slot) == sender) pooled = PoolExchange(s.slot, nullptr) != nullptr;
  }
  // Both drops happen after the lock is left, because the last one may log out over the network.
  if (pooled) sender->dropRef();
  sender->dropRef();
}

void SetIMSenderMakerForTest(IMSenderMaker maker) { g_maker.store(maker, std::memory_order_release); }

// Filling and reading the slots of the process-wide sender pool (CORVNotify::m_senders).
// A slot goes from null to a sender once, under that kind's creation lock; reading a
// filled slot takes no lock (acquire/release ordering makes the read safe).
//
// A new sender kind adds its slot here and one function beside its factory:
//
//   bool CreateWebSender() {
//     static CCriticalSection lock("SDR_WEB");
//     return PoolFill(kSlotWeb, lock, [] { return static_cast<CBaseSender*>(new (std::nothrow) CWebSender); });
//   }
#pragma once

#include "frame/Locks.hpp"
#include "orvnotify/CORVNotify.hpp"

class CBaseSender;

enum SenderSlot {
  kSlotSMTP = 0,  // slots 1 to 4 are reserved and stay empty
  kSlotMSN = 5,
  kSlotAIM = 6,
  kSlotICQ = 7,
  kSlotWeb = 8,
};

// The sender in the slot, or null.
CBaseSender* PoolGet(int slot);
// Stores sender in the slot and returns the previous one (for the IM reset, which
// empties a slot without deleting its sender).
CBaseSender* PoolExchange(int slot, CBaseSender* sender);

// Fills the slot with make() under lock when it is empty; true when the slot holds a
// sender afterwards.
template <class Make>
bool PoolFill(int slot, CCriticalSection& lock, Make make) {
  if (PoolGet(slot) != nullptr) return true;
  CAutoLock hold(&lock);
  if (PoolGet(slot) == nullptr) PoolExchange(slot, make());
  return PoolGet(slot) != nullptr;
}

// Lets go of every pooled sender (library unload): deleted, or its pool reference dropped.
void PoolDeleteAll();

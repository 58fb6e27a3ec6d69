// CORVNotify::CSenderPool: nine slots of pooled senders, deleted at unload.
#include "frame/SenderPool.hpp"

#include "frame/BaseSender.hpp"

CORVNotify::CSenderPool CORVNotify::m_senders;

CORVNotify::CSenderPool::CSenderPool() {
  for (CBaseSender*& slot : m_slot) slot = nullptr;
}

// A copy made by a host shares the pool's senders; only the pool itself deletes them,
// so destroying a copy cannot free senders twice.
CORVNotify::CSenderPool::~CSenderPool() {
  if (this == &CORVNotify::m_senders) PoolDeleteAll();
}

CORVNotify::CSenderPool& CORVNotify::CSenderPool::operator=(const CSenderPool& other) {
  if (this == &other) return *this;
  for (int i = 0; i < kSlots; ++i)
    __atomic_store_n(&m_slot[i], __atomic_load_n(&other.m_slot[i], __ATOMIC_ACQUIRE), __ATOMIC_RELEASE);
  return *this;
}

CBaseSender* PoolGet(int slot) {
  if (slot < 0 || slot >= CORVNotify::CSenderPool::kSlots) return nullptr;
  return __atomic_load_n(&CORVNotify::m_senders.m_slot[slot], __ATOMIC_ACQUIRE);
}

CBaseSender* PoolExchange(int slot, CBaseSender* sender) {
  if (slot < 0 || slot >= CORVNotify::CSenderPool::kSlots) return nullptr;
  return __atomic_exchange_n(&CORVNotify::m_senders.m_slot[slot], sender, __ATOMIC_ACQ_REL);
}

void PoolDeleteAll() {
  for (int i = 0; i < CORVNotify::CSenderPool::kSlots; ++i)
    if (CBaseSender* sender = PoolExchange(i, nullptr)) sender->releaseFromPool();
}

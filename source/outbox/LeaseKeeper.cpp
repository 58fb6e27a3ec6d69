// Renews held leases from one thread; see LeaseKeeper.hpp.
#include "source/outbox/LeaseKeeper.hpp"

#include <vector>

#include "source/outbox/OutboxWorker.hpp"

CLeaseKeeper::CLeaseKeeper(StoreOpener open, long long leaseMs) : m_open(std::move(open)), m_leaseMs(leaseMs) {}

CLeaseKeeper::~CLeaseKeeper() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void CLeaseKeeper::Hold(long long id, const std::string& owner) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_held[id] = {owner, std::chrono::steady_clock::now()};
  if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
}

void CLeaseKeeper::Release(long long id) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_held.erase(id);
}

long long CLeaseKeeper::Renewals() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_renewals;
}

void CLeaseKeeper::Run() {
  const auto third = std::chrono::milliseconds(m_leaseMs / 3);
  std::unique_ptr<COutboxStore> store;
  std::unique_lock<std::mutex> lock(m_mutex);
  while (!m_stop) {
    m_wake.wait_for(lock, std::min<std::chrono::milliseconds>(third, std::chrono::seconds(1)));
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::pair<long long, std::string>> due;
    for (auto& held : m_held)
      if (now - held.second.renewed >= third) {
        due.emplace_back(held.first, held.second.owner);
        held.second.renewed = now;
      }
    if (due.empty()) continue;
    // The store is used without the lock: Hold and Release never wait for the database.
    lock.unlock();
    if (!store) store = m_open();
    long long renewed = 0;
    for (const auto& item : due)
      if (store && store->RenewLease(item.first, item.second, OutboxSystemClock() + m_leaseMs) == 0) ++renewed;
    lock.lock();
    m_renewals += renewed;
  }
}

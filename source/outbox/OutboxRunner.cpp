// The worker threads of one run; see OutboxRunner.hpp.
#include "source/outbox/OutboxRunner.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "source/outbox/LeaseKeeper.hpp"
#include "source/outbox/OutboxWorker.hpp"

namespace {

// What the threads of one run share.
class CRun {
 public:
  CRun(const std::string& location, const OutboxRunSettings& settings)
      : m_location(location),
        m_settings(settings),
        m_keeper([location] { return Open(location); }, settings.leaseMs) {}

  int Go(long long* attempts) {
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(m_settings.concurrency));
    for (int i = 0; i < m_settings.concurrency; ++i) threads.emplace_back([this] { Work(); });
    // A store that tells of submits wakes idle workers at once instead of at their next look.
    std::thread listener;
    if (!m_settings.once) listener = std::thread([this] { Listen(); });
    for (std::thread& t : threads) t.join();
    m_finished = true;
    if (listener.joinable()) listener.join();
    *attempts = m_attempts;
    return m_failure;
  }

 private:
  static std::unique_ptr<COutboxStore> Open(const std::string& location) {
    std::unique_ptr<COutboxStore> store;
    std::string error;
    return OpenOutboxStore(location, &store, &error) == 0 ? std::move(store) : nullptr;
  }

  void Listen() {
    std::unique_ptr<COutboxStore> store = Open(m_location);
    if (!store || store->Listen() != 0) return;
    while (!m_finished) {
      bool noticed = false;
      // A connection that fails leaves the workers to their own looks.
      if (store->WaitForNotice(100, &noticed) != 0) return;
      if (noticed) Wake();
    }
  }

  bool Stopping() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_failure == 0 && m_settings.stop && m_settings.stop()) m_stopped = true;
    return m_stopped || m_failure != 0;
  }

  void Fail(int code) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_failure == 0) m_failure = code;
    m_wake.notify_all();
  }

  void Work() {
    std::unique_ptr<COutboxStore> store;
    std::string error;
    if (int code = OpenOutboxStore(m_location, &store, &error)) return Fail(code);
    COutboxWorker worker(*store);
    worker.KeepLeasesWith(&m_keeper, m_settings.leaseMs);
    worker.ReadDestinationsFrom(m_settings.configFile);
    // Leases of workers of this host that died are released once, by the first thread.
    {
      int ignored = 0;
      std::call_once(m_releaseOnce, [&] { worker.RunOnce(0, nullptr, &ignored); });
    }
    while (!Stopping()) {
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_busy;
      }
      OutboxItem item;
      bool found = false;
      const int code = worker.DeliverOne(&item, &found);
      std::unique_lock<std::mutex> lock(m_mutex);
      --m_busy;
      if (code != 0) {
        if (m_failure == 0) m_failure = code;
        m_wake.notify_all();
        return;
      }
      if (found) {
        ++m_attempts;
        if (worker.SpacedUntil() > 0) {
          DropPassedSpacings();
          m_spacings.push_back(worker.SpacedUntil());
        }
        if (m_settings.onAttempt) m_settings.onAttempt(item);
        // Its end may have made the next item of its destination due.
        ++m_generation;
        m_wake.notify_all();
        continue;
      }
      // Nothing due for this thread. With once, the run ends when no other thread is
      // busy either (a busy one may free the next item of its destination) and no
      // destination's rate holds its next item back.
      const long long spacedUntil = NextSpacingEnd();
      if (m_settings.once && m_busy == 0 && spacedUntil == 0) {
        m_idleEnded = true;
        m_wake.notify_all();
        return;
      }
      if (m_settings.once && m_idleEnded) return;
      WaitForWork(lock, spacedUntil);
      if (m_settings.once && m_idleEnded) return;
    }
  }

  // A spacing lasts at most a second: only those of the last second are kept.
  void DropPassedSpacings() {
    const long long now = OutboxSystemClock();
    m_spacings.erase(std::remove_if(m_spacings.begin(), m_spacings.end(), [now](long long t) { return t <= now; }),
                     m_spacings.end());
  }

  // The earliest end of a spacing still to come (ms since 1970), 0 none.
  long long NextSpacingEnd() {
    DropPassedSpacings();
    return m_spacings.empty() ? 0 : *std::min_element(m_spacings.begin(), m_spacings.end());
  }

  // Until another thread ends an attempt, the poll time passes, a destination's spacing
  // ends (spacedUntil, 0 none) or a stop is asked for (looked at every 100 ms).
  void WaitForWork(std::unique_lock<std::mutex>& lock, long long spacedUntil) {
    const long long seen = m_generation;
    long long waitMs = m_settings.idlePollMs;
    if (spacedUntil > 0) waitMs = std::min(waitMs, std::max(0LL, spacedUntil - OutboxSystemClock()));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (m_generation == seen && std::chrono::steady_clock::now() < until && !m_stopped && !m_idleEnded &&
           m_failure == 0) {
      m_wake.wait_for(lock, std::min<std::chrono::steady_clock::duration>(until - std::chrono::steady_clock::now(),
                                                                         std::chrono::milliseconds(100)));
      if (m_settings.stop && m_settings.stop()) m_stopped = true;
    }
  }

 public:
  // Something may have become due (an attempt ended, or the store said so).
  void Wake() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_generation;
    m_wake.notify_all();
  }

 private:

  const std::string m_location;
  const OutboxRunSettings& m_settings;
  CLeaseKeeper m_keeper;
  std::once_flag m_releaseOnce;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::atomic<bool> m_finished{false};
  int m_busy = 0;
  long long m_generation = 0;
  bool m_idleEnded = false;
  bool m_stopped = false;
  int m_failure = 0;
  long long m_attempts = 0;
  std::vector<long long> m_spacings;  // when destinations spaced by a rate take their next
};

}  // namespace

int RunOutboxWorkers(const std::string& location, const OutboxRunSettings& settings, long long* attempts) {
  CRun run(location, settings);
  return run.Go(attempts);
}

// Lock wrappers used across the library. CCountedLock and CCriticalSection are
// re-entrant on the owning thread; the guards release on scope exit.
#pragma once

#include <mutex>

class CCountedLock {
 public:
  void Lock() {
    m_mutex.lock();
    ++m_count;
  }
  // Does nothing when the lock is not held, so a stray unlock cannot leave a section
  // that was never entered.
  void Unlock() {
    if (m_count == 0) return;
    --m_count;
    m_mutex.unlock();
  }

 private:
  std::recursive_mutex m_mutex;
  unsigned m_count = 0;  // guarded by m_mutex
};

class CLockGuard {
 public:
  explicit CLockGuard(CCountedLock* lock) : m_lock(lock) {}
  ~CLockGuard() { ReleaseAll(); }
  CLockGuard(const CLockGuard&) = delete;
  CLockGuard& operator=(const CLockGuard&) = delete;

  void Acquire() {
    if (m_depth == 0) m_lock->Lock();
    ++m_depth;
  }
  void Release() {
    if (m_depth == 0) return;
    if (--m_depth == 0) m_lock->Unlock();
  }
  void ReleaseAll() {
    while (m_depth > 0) Release();
  }

 private:
  CCountedLock* m_lock;
  int m_depth = 0;
};

class CCriticalSection {
 public:
  // The name only documents which lock this is ("COV", "SDR_SMTP", ...).
  explicit CCriticalSection(const char* name = nullptr) : m_name(name) {}
  void Enter() { m_mutex.lock(); }
  void Leave() { m_mutex.unlock(); }
  const char* Name() const { return m_name; }

 private:
  std::recursive_mutex m_mutex;
  const char* m_name;
};

class CAutoLock {
 public:
  explicit CAutoLock(CCriticalSection* section) : m_section(section) { m_section->Enter(); }
  ~CAutoLock() { m_section->Leave(); }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  CCriticalSection* m_section;
};

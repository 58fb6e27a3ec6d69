// An exclusive advisory lock on a file (flock), held for the life of the object, that
// serialises a read-modify-write of shared state across the processes of one host. The
// file is made (mode 0644) when missing; the wait for another holder is bounded (5 s),
// after which Held() is false. Not shared between threads.
#pragma once

#include <string>

class CHostLock {
 public:
  explicit CHostLock(const std::string& path);
  ~CHostLock();
  CHostLock(const CHostLock&) = delete;
  CHostLock& operator=(const CHostLock&) = delete;

  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

// The kernel's identifier of this boot of the host ("" when unknown): it changes with
// every reboot and with nothing else.
std::string HostBootId();
// Milliseconds since the host booted, suspend included (CLOCK_BOOTTIME): the same clock
// for every process of one boot.
long long HostUpTimeMs();

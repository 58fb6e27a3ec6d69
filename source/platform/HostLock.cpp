#include "source/platform/HostLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

namespace {
constexpr int kMaxWaitMs = 5000;
constexpr int kPollMs = 5;
}  // namespace

CHostLock::CHostLock(const std::string& path) {
  m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (m_fd < 0) return;
  // Bounded: a holder only reads and writes a few small files.
  int r = -1;
  for (int waited = 0; waited <= kMaxWaitMs; waited += kPollMs) {
    if ((r = ::flock(m_fd, LOCK_EX | LOCK_NB)) == 0 || (errno != EWOULDBLOCK && errno != EINTR)) break;
    ::usleep(kPollMs * 1000);
  }
  if (r != 0) {
    ::close(m_fd);
    m_fd = -1;
  }
}

CHostLock::~CHostLock() {
  if (m_fd >= 0) ::close(m_fd);  // closing releases the lock
}

std::string HostBootId() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(in, id);
  return id;
}

long long HostUpTimeMs() {
  timespec now{};
  if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0) ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

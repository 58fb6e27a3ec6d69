/*
 * Collects the demo steps as their registration objects are constructed, and supplies the scoped
 * resources the steps run on. Constructors acquire or remember a resource and destructors release
 * or restore it, so a step can return early from anywhere. The list is the only state shared
 * between steps.
 */
#include "DemoSupport.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "orvnotify/orvnotify.h"

namespace demo {

namespace {
// A function-local static is built on first use, so registrations in other files can run during
// static initialization in whatever order.
std::vector<DemoStep>& DemoList() {
  static std::vector<DemoStep> list;
  return list;
}
}  // namespace

DemoRegistration::DemoRegistration(const DemoStep& step) { DemoList().push_back(step); }
const std::vector<DemoStep>& DemoSteps() { return DemoList(); }

int Fail(const char* channel, int code) {
  std::fprintf(stderr, "orvnotify: %s: %d %s\n", channel, code, ORVNotifyResultText(code));
  return 1;
}

ScopedFd::~ScopedFd() {
  if (m_fd >= 0) ::close(m_fd);
}

// The old value is copied because a later setenv can invalidate getenv's pointer. The name is kept
// as a pointer and must outlive the object.
ScopedEnv::ScopedEnv(const char* name) : m_name(name) {
  const char* old = std::getenv(name);
  m_hadOld = old != nullptr;
  if (old != nullptr) m_old = old;
}

ScopedEnv::~ScopedEnv() { Set(m_hadOld ? m_old.c_str() : nullptr); }

void ScopedEnv::Set(const char* value) {
  if (value != nullptr)
    ::setenv(m_name, value, 1);
  else
    ::unsetenv(m_name);
}

TemporaryRegistry::TemporaryRegistry() {
  char pattern[] = "/tmp/orvnotify-demo.XXXXXX";
  if (::mkdtemp(pattern) != nullptr) m_dir = pattern;
  if (!m_dir.empty()) m_env.Set((m_dir + "/registry").c_str());
}

TemporaryRegistry::~TemporaryRegistry() {
  // The error_code overload reports removal failures without throwing out of the destructor. m_env
  // restores the variable after this body.
  std::error_code ec;
  if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
}

bool BindIPv4(int fd, const char* address, unsigned short port, unsigned short* bound) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  // inet_pton leaves errno alone for malformed text, hence the explicit EINVAL.
  if (::inet_pton(AF_INET, address, &a.sin_addr) != 1) {
    errno = EINVAL;
    return false;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
  if (bound != nullptr) {
    socklen_t len = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return false;
    *bound = ntohs(a.sin_port);
  }
  return true;
}

}  // namespace demo

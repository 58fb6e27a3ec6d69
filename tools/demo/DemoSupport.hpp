// What the demo's steps share: the list of steps, and the descriptors, environment,
// registry and sockets of their receivers.
#pragma once

#include <string>
#include <vector>

namespace demo {

// A demo step starts its own receiver on loopback, delivers one notification through
// the library and prints what arrived; it returns 0 when the receiver got it.
struct DemoStep {
  const char* name;
  int (*run)();
};
struct DemoRegistration {
  explicit DemoRegistration(const DemoStep& step);
};
const std::vector<DemoStep>& DemoSteps();

// "orvnotify: CHANNEL: CODE MEANING" on standard error; returns 1.
int Fail(const char* channel, int code);

// Closes a file descriptor at the end of its scope.
class ScopedFd {
 public:
  explicit ScopedFd(int fd) : m_fd(fd) {}
  ~ScopedFd();
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

// Remembers an environment variable and puts it back (or unsets it) at the end of its
// scope; the steps point the library at their own receivers and directories with it.
class ScopedEnv {
 public:
  explicit ScopedEnv(const char* name);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  // value null unsets the variable.
  void Set(const char* value);

 private:
  const char* m_name;
  bool m_hadOld = false;
  std::string m_old;
};

// Points the registry (ORVNOTIFY_REGISTRY_DIR) at a fresh directory for a step and
// removes it, putting the setting back, at the end of its scope.
class TemporaryRegistry {
 public:
  TemporaryRegistry();
  ~TemporaryRegistry();
  TemporaryRegistry(const TemporaryRegistry&) = delete;
  TemporaryRegistry& operator=(const TemporaryRegistry&) = delete;
  bool Ready() const { return !m_dir.empty(); }

 private:
  ScopedEnv m_env{"ORVNOTIFY_REGISTRY_DIR"};
  std::string m_dir;
};

// Binds fd to an IPv4 address (dotted) and port (0 picks a free one) and stores the
// port it got in *bound when that is not null; false (errno set) when it cannot.
bool BindIPv4(int fd, const char* address, unsigned short port, unsigned short* bound = nullptr);

}  // namespace demo

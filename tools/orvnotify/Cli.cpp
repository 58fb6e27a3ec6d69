/*
 * Keeps the list of demo steps and gives them strict number parsing, IPv4 binding and objects that
 * undo their effect at the end of a scope. Steps enter the list through DemoRegistration
 * constructors and are read back through DemoSteps. TemporaryRegistry builds on ScopedEnv, so the
 * redirected variable and the directory it names share one lifetime. The environment belongs to
 * the whole process, so such a change is visible outside the step too while the object lives.
 */
#include "Cli.hpp"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "orvnotify/orvnotify.h"

namespace cli {

namespace {
// Built on first use, so a registration that runs during the static initialization of another file
// finds a constructed vector.
std::vector<DemoStep>& DemoList() {
  static std::vector<DemoStep> list;
  return list;
}
}  // namespace

DemoRegistration::DemoRegistration(const DemoStep& step) { DemoList().push_back(step); }
const std::vector<DemoStep>& DemoSteps() { return DemoList(); }

int Fail(const char* channel, int code) {
  std::fprintf(stderr, "orvnotify: %s: %d %s\n", channel, code, ORVNotifyResultText(code));
  return kExitFailed;
}

bool ParseUnsigned(const char* text, unsigned long max, unsigned long* value) {
  if (text == nullptr) return false;
  // Decimal unless it starts with 0x: a leading zero is not octal ("08" is 8).
  int base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  }
  // strtoul would also take white space and a sign.
  if (!std::isxdigit(static_cast<unsigned char>(*text))) return false;
  char* end = nullptr;
  errno = 0;
  unsigned long v = std::strtoul(text, &end, base);
  // errno reports overflow and *end trailing text: "12a" stops at 'a', and "a1" passes the digit
  // test above but stops at once in base 10. On failure *value stays untouched.
  if (errno != 0 || *end != '\0' || v > max) return false;
  *value = v;
  return true;
}

ScopedFd::~ScopedFd() {
  if (m_fd >= 0) ::close(m_fd);
}

// Only the pointer to the name is kept, so the name must outlive this object. The old value is
// copied because a later setenv may invalidate what getenv returned.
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
  // Names a subdirectory without creating it. When mkdtemp failed, the variable keeps its setting
  // and Ready() is false.
  if (!m_dir.empty()) m_env.Set((m_dir + "/registry").c_str());
}

// The directory goes first; m_env is destroyed after this body and then restores the variable. The
// error_code overload reports a failed removal without throwing from the destructor.
TemporaryRegistry::~TemporaryRegistry() {
  std::error_code ec;
  if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
}

bool BindIPv4(int fd, const char* address, unsigned short port, unsigned short* bound) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (::inet_pton(AF_INET, address, &a.sin_addr) != 1) {
    errno = EINVAL;
    return false;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
  // With port 0 the system chooses the port during bind, so it can only be read back afterwards.
  if (bound != nullptr) {
    socklen_t len = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return false;
    *bound = ntohs(a.sin_port);
  }
  return true;
}

}  // namespace cli

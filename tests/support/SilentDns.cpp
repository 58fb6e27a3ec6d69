#include "support/SilentDns.hpp"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "support/PrivateHosts.hpp"

namespace orvtest {

namespace {

bool Failed(const char* what, std::string* why) {
  *why = std::string(what) + ": " + std::strerror(errno);
  return false;
}

bool LoopbackUp(std::string* why) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Failed("socket", why);
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool ok = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
  ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  if (!ok) Failed("bringing up lo", why);
  ::close(fd);
  return ok;
}

// Bound and never read: each query waits in the socket's queue, unanswered and without
// the ICMP error a closed port would give. Open until the process ends.
bool SilentServer(std::string* why) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Failed("socket", why);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(53);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return Failed("bind 127.0.0.1:53", why);
  }
  return true;
}

bool PrivateResolvConf(std::string* why) {
  char name[] = "/tmp/orvtest-resolv.XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) return Failed("mkstemp", why);
  ::close(fd);
  {
    // The resolver's defaults, written out: an unanswered name holds it for 2 x 5 s.
    std::ofstream out(name, std::ios::trunc);
    out << "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n";
  }
  const bool ok = ::mount(name, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
  if (!ok) Failed("mount /etc/resolv.conf", why);
  ::unlink(name);  // the mount holds the file; no name is left behind
  return ok;
}

}  // namespace

bool UseSilentDns(const std::string& hostsLines, std::string* why) {
  if (!UsePrivateHosts(hostsLines, why)) return false;
  if (::unshare(CLONE_NEWNET) != 0) return Failed("unshare(CLONE_NEWNET)", why);
  return LoopbackUp(why) && SilentServer(why) && PrivateResolvConf(why);
}

void SilentDnsEnvironment::SetUp() {
  char host[256] = "";
  ::gethostname(host, sizeof host - 1);
  std::string lines = m_hostsLines;
  if (*host != '\0') lines += std::string("127.0.1.1 ") + host + "\n";
  if (!UseSilentDns(lines, &m_skip)) std::printf("note: no private network here (%s)\n", m_skip.c_str());
}

}  // namespace orvtest

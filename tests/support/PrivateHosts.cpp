/*
 * Builds a hosts file in /tmp, mounts it over /etc/hosts on the first call and rewrites it on
 * later ones.
 */
#include "support/PrivateHosts.hpp"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace orvtest {

namespace {
std::string& HostsPath() {
  static std::string path;
  return path;
}
void RemoveHostsFile() {
  if (!HostsPath().empty()) ::unlink(HostsPath().c_str());
}
}  // namespace

bool UsePrivateHosts(const std::string& lines, std::string* why) {
  std::string& path = HostsPath();
  if (path.empty()) {
    char name[] = "/tmp/orvtest-hosts.XXXXXX";
    int fd = ::mkstemp(name);
    if (fd < 0) {
      *why = std::string("mkstemp: ") + std::strerror(errno);
      return false;
    }
    ::close(fd);
    if (::unshare(CLONE_NEWNS) != 0) {
      *why = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
      ::unlink(name);
      return false;
    }
    // Keep the bind mount inside this namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(name, "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) {
      *why = std::string("mount: ") + std::strerror(errno);
      ::unlink(name);
      return false;
    }
    // Set only once both mounts have succeeded, so a failed call leaves it empty and the next one
    // starts over.
    path = name;
    std::atexit(RemoveHostsFile);
  }
  // Truncating in place keeps the inode that the bind mount shows; a new file would not appear at
  // /etc/hosts.
  std::ofstream out(path, std::ios::trunc);
  out << "127.0.0.1 localhost\n::1 localhost\n" << lines;
  return static_cast<bool>(out.flush());
}

}  // namespace orvtest

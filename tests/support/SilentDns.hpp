// A network of this test process's own where DNS never answers: a new network namespace
// (only its loopback, brought up), a UDP socket on 127.0.0.1 port 53 that takes queries
// and never replies, and a private /etc/resolv.conf naming it (bind-mounted in the mount
// namespace of UsePrivateHosts, whose hosts lines are given here). The kernel removes
// both namespaces with the process, so nothing is left behind however the test ends.
// Call it while the process has a single thread. Needs CAP_SYS_ADMIN (the suite runs
// as root).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace orvtest {

// False with *why filled when the namespaces cannot be made here.
bool UseSilentDns(const std::string& hostsLines, std::string* why);

// Makes the silent network before the first test, while the process has one thread, with
// hostsLines and this host's own name (as Debian lists it, so that senders naming the
// host do not ask DNS either) in its hosts file. Register it with
// ::testing::AddGlobalTestEnvironment; Skip() is why it could not be made, else "".
class SilentDnsEnvironment : public ::testing::Environment {
 public:
  explicit SilentDnsEnvironment(std::string hostsLines) : m_hostsLines(std::move(hostsLines)) {}
  void SetUp() override;
  const std::string& Skip() const { return m_skip; }

 private:
  std::string m_hostsLines;
  std::string m_skip;
};

}  // namespace orvtest

// A network of this test process's own where DNS never answers: a new network namespace
// (only its loopback, brought up), a UDP socket on 127.0.0.1 port 53 that takes queries
// and never replies, and a private /etc/resolv.conf naming it (bind-mounted in the mount
// namespace of UsePrivateHosts, whose hosts lines are given here). The kernel removes
// both namespaces with the process, so nothing is left behind however the test ends.
// Call it while the process has a single thread. Needs CAP_SYS_ADMIN (the suite runs
// as root).
#pragma once

#include <string>

namespace orvtest {

// False with *why filled when the namespaces cannot be made here.
bool UseSilentDns(const std::string& hostsLines, std::string* why);

}  // namespace orvtest

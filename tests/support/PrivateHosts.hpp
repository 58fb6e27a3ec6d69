// A private /etc/hosts for this test process: a mount namespace of its own with a
// temporary file bind-mounted over /etc/hosts, so made-up computer names resolve to
// loopback addresses without a DNS query and without touching the machine's file.
// Call it while the process has a single thread (before starting servers). Needs
// CAP_SYS_ADMIN (the suite runs as root).
#pragma once

#include <string>

namespace orvtest {

// lines: "127.0.0.3 FILESRV-01\n..." (localhost entries are added). A later call
// replaces the lines. False with *why filled when the namespace cannot be made.
bool UsePrivateHosts(const std::string& lines, std::string* why);

}  // namespace orvtest

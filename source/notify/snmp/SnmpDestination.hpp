// The destination of an SNMPv3 trap or an inform: "host", "host:port", an IPv6
// address, or "[v6]" and "[v6]:port". Without a port the trap port applies
// (ORVNOTIFY_SNMP_TRAP_PORT or 162).
#pragma once

#include <string>

namespace snmp {

struct Destination {
  std::string host;
  unsigned short port = 0;
};

// False for an empty host, an unclosed bracket or a port that is not 1 to 65535.
bool ParseDestination(const char* text, Destination* out);

}  // namespace snmp

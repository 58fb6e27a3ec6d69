// Addresses as people write them: "host", "host:port", "[v6]", "[v6]:port", and a bare
// IPv6 address (more than one colon, no port). RFC 3986 3.2.2 writes IPv6 literals in
// brackets.
#pragma once

#include <string>

namespace cli {

struct HostPort {
  std::string host;
  unsigned short port = 0;  // 0: none given
};

// Throws UsageError "OPTION takes HOST[:PORT] or [IPV6]:PORT" for a malformed one.
HostPort ParseHostPort(const std::string& text, const std::string& option);

}  // namespace cli

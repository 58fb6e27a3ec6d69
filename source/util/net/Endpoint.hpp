// Endpoint: a server as people and protocols write it (RFC 3986 3.2.2): "host",
// "host:port", "[v6]", "[v6]:port", or a bare IPv6 address (more than one colon, so no
// port). The one parser of the library and the command line.
#pragma once

#include <string>

namespace net {

struct Endpoint {
  std::string host;
  unsigned short port = 0;  // 0: the text named none
};

enum class EndpointParse { kOk, kMalformed, kBadPort };

// kMalformed for an empty host, an unclosed or empty bracket or anything but ":port"
// after it; kBadPort for a port that is not 1 to 65535 in decimal digits. *out is only
// written on kOk.
EndpointParse ParseEndpoint(const std::string& text, Endpoint* out);

}  // namespace net

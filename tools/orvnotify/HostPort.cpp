/*
 * Turns the text of an address option into a host and a port through net::ParseEndpoint and
 * reports a failed parse as a UsageError naming that option.
 */
#include "HostPort.hpp"

#include "Options.hpp"
#include "source/util/net/Endpoint.hpp"

namespace cli {

HostPort ParseHostPort(const std::string& text, const std::string& option) {
  net::Endpoint endpoint;
  switch (net::ParseEndpoint(text, &endpoint)) {
    case net::EndpointParse::kOk:
      return {endpoint.host, endpoint.port};
    case net::EndpointParse::kBadPort:
      throw UsageError(option + " takes HOST[:PORT] or [IPV6]:PORT with a port 1..65535");
    default:
      throw UsageError(option + " takes HOST[:PORT] or [IPV6]:PORT");
  }
}

}  // namespace cli

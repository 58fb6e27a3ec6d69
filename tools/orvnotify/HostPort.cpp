/*
 * Splits an address argument into host and optional port, letting brackets or the number of colons
 * decide where the host ends, and reports malformed text as a UsageError naming the option.
 */
#include "HostPort.hpp"

#include "Cli.hpp"
#include "Options.hpp"

namespace cli {

namespace {

unsigned short PortNumber(const std::string& text, const std::string& option) {
  unsigned long port = 0;
  // Port 0 is refused because a zero in HostPort means that none was given.
  if (!ParseUnsigned(text.c_str(), 65535, &port) || port == 0)
    throw UsageError(option + " takes HOST[:PORT] or [IPV6]:PORT with a port 1..65535");
  return static_cast<unsigned short>(port);
}

}  // namespace

HostPort ParseHostPort(const std::string& text, const std::string& option) {
  HostPort out;
  const std::string malformed = option + " takes HOST[:PORT] or [IPV6]:PORT";
  if (text.empty()) throw UsageError(malformed);
  if (text[0] == '[') {
    size_t close = text.find(']');
    // A bracket at position 1 means "[]", an empty host.
    if (close == std::string::npos || close == 1) throw UsageError(malformed);
    out.host = text.substr(1, close - 1);
    std::string rest = text.substr(close + 1);
    if (rest.empty()) return out;
    if (rest[0] != ':') throw UsageError(malformed);
    out.port = PortNumber(rest.substr(1), option);
    return out;
  }
  size_t colon = text.find(':');
  // "db1:25" has one colon and splits into db1 and 25; "::1" has two and is all host.
  if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) {
    out.host = text;  // a name, IPv4, or an IPv6 address without a port
    return out;
  }
  if (colon == 0) throw UsageError(malformed);
  out.host = text.substr(0, colon);
  out.port = PortNumber(text.substr(colon + 1), option);
  return out;
}

}  // namespace cli

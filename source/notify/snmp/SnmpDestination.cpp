#include "source/notify/snmp/SnmpDestination.hpp"

#include <cstdlib>
#include <cstring>

#include "source/notify/snmp/SNMPLimits.hpp"

namespace snmp {

namespace {

bool ParsePort(const char* text, unsigned short* port) {
  if (*text < '0' || *text > '9') return false;
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  if (*end != '\0' || n < 1 || n > 65535) return false;
  *port = static_cast<unsigned short>(n);
  return true;
}

}  // namespace

bool ParseDestination(const char* text, Destination* out) {
  if (text == nullptr || *text == '\0') return false;
  out->port = TrapPort();  // 0 for a bad variable: only a port of its own saves the text
  if (*text == '[') {
    const char* close = std::strchr(text, ']');
    if (close == nullptr || close == text + 1) return false;
    out->host.assign(text + 1, close);
    if (close[1] == '\0') return out->port != 0;
    return close[1] == ':' && ParsePort(close + 2, &out->port);
  }
  const char* colon = std::strchr(text, ':');
  if (colon == nullptr || std::strchr(colon + 1, ':') != nullptr) {
    out->host = text;  // no port, or a bare IPv6 address
    return out->port != 0;
  }
  if (colon == text) return false;
  out->host.assign(text, colon);
  return ParsePort(colon + 1, &out->port);
}

}  // namespace snmp

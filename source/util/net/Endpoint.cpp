// Parsing "host[:port]" and "[v6][:port]".
#include "source/util/net/Endpoint.hpp"

namespace net {

namespace {

bool ParsePort(const std::string& text, unsigned short* port) {
  // The digit test refuses the sign and leading spaces that std::stoul would accept, and the
  // five-character cap keeps the value far from overflow. Leading zeros count: "00080" is port 80,
  // "000080" is refused.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  unsigned long value = std::stoul(text);
  if (value < 1 || value > 65535) return false;
  *port = static_cast<unsigned short>(value);
  return true;
}

}  // namespace

EndpointParse ParseEndpoint(const std::string& text, Endpoint* out) {
  Endpoint parsed;
  std::string portText;
  bool hasPort = false;
  if (!text.empty() && text[0] == '[') {
    size_t close = text.find(']');
    if (close == std::string::npos) return EndpointParse::kMalformed;
    parsed.host = text.substr(1, close - 1);
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':') return EndpointParse::kMalformed;
      portText = text.substr(close + 2);
      hasPort = true;
    }
  } else {
    size_t colon = text.find(':');
    // Exactly one colon separates host and port: "mail:25" gives "mail" and "25". In "::1" the
    // first colon is at 0 and the last at 1, so the whole text is the host.
    if (colon != std::string::npos && colon == text.rfind(':')) {
      parsed.host = text.substr(0, colon);
      portText = text.substr(colon + 1);
      hasPort = true;
    } else {
      parsed.host = text;  // a name, IPv4, or an IPv6 address without a port
    }
  }
  if (parsed.host.empty()) return EndpointParse::kMalformed;
  // hasPort makes "mail:" a bad port rather than a name without one.
  if (hasPort && !ParsePort(portText, &parsed.port)) return EndpointParse::kBadPort;
  *out = parsed;
  return EndpointParse::kOk;
}

}  // namespace net

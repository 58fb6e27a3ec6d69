// Fuzz target: notification-server lines through the XFR NS and XFR SB parsers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "source/notify/im/msn/MsnRedirect.hpp"

// Feeds the same line to both parsers and traps when a result breaks its rules.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  std::vector<msn::Endpoint> servers;
  msn::ParseXfrNs(line, servers);
  // These checks run whatever the parser made of the line, so servers must stay within bounds for
  // a malformed one too.
  if (servers.size() > msn::kMaxNotificationServers) __builtin_trap();
  for (const msn::Endpoint& e : servers) {
    if (e.host.empty() || e.host.size() > 63 || e.port == 0) __builtin_trap();
  }
  msn::Endpoint sb;
  std::string cookie;
  // The cookie and endpoint are judged only after a successful parse.
  if (msn::ParseXfrSb(line, sb, cookie) && (cookie.empty() || sb.host.empty() || sb.port == 0)) __builtin_trap();
  return 0;
}

// The notification server's redirects, parsed by fields:
//   XFR <trid> NS <host>:<port> 0 <host>:<port>       (to a notification server)
//   XFR <trid> SB <host>:<port> CKI <cookie>          (to a switchboard)
// A host is 1 to 63 characters, a port 1 to 65535.
#pragma once

#include <string>
#include <vector>

namespace msn {

struct Endpoint {
  std::string host;
  unsigned short port = 0;
};

// At most this many notification servers are kept from one redirect.
constexpr size_t kMaxNotificationServers = 4;

// The words of a protocol line, split at spaces.
std::vector<std::string> Words(const std::string& line);

// "host:port" with the bounds above.
bool ParseEndpoint(const std::string& field, Endpoint& out);

// True when the line is an XFR NS redirect; its valid addresses (at most four) are
// appended to out. A redirect without any valid address leaves out unchanged.
bool IsXfrNs(const std::string& line);
void ParseXfrNs(const std::string& line, std::vector<Endpoint>& out);

// A switchboard redirect: true with its address and a non-empty cookie, else false.
bool ParseXfrSb(const std::string& line, Endpoint& switchboard, std::string& cookie);

}  // namespace msn

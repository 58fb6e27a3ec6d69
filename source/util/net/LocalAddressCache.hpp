// The local host's address as trap senders name it, looked up again only once it is
// older than kLocalAddressTtl: the lookup (gethostname, then the resolver, which reads
// /etc/hosts or asks DNS) costs more than building and sending a trap, and its answer
// only fills the agent-addr field (SNMPv1) or names the source entity (SNMPv2c).
// Thread-safe.
#pragma once

#include <chrono>
#include <string>

constexpr std::chrono::seconds kLocalAddressTtl{30};

struct LocalAddress {
  std::string text;               // numeric text of the first IPv6 or IPv4 address
  unsigned char ipv4[4] = {0, 0, 0, 0};  // the first IPv4 address, network byte order
  bool hasIpv4 = false;
};

// False when the host's name does not resolve (nothing is cached then).
bool CachedLocalAddress(LocalAddress* out);
// Forgets the cached answer (tests).
void ForgetLocalAddress();

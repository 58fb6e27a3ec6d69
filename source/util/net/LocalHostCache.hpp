// The local host's resolver answer (LocalHost.hpp), looked up again only once it is
// older than kLocalHostTtl: the lookup (gethostname, then the resolver, which reads
// /etc/hosts or asks DNS) costs more than building and sending a trap, and a real part
// of a short mail session, while its answer only names this host: the agent-addr field
// (SNMPv1), the source entity (SNMPv2c), the EHLO argument and the Message-ID domain.
// Thread-safe.
#pragma once

#include <chrono>
#include <string>

#include "source/util/net/Deadline.hpp"

constexpr std::chrono::seconds kLocalHostTtl{30};

struct LocalHostAnswer {
  std::string canonicalName;             // "" when the answer had none
  std::string text;                      // numeric text of the first IPv6 or IPv4 address
  unsigned char ipv4[4] = {0, 0, 0, 0};  // the first IPv4 address, network byte order
  bool hasIpv4 = false;
};

// False when the host's name does not resolve, or not before deadline (nothing is cached
// then).
bool CachedLocalHost(LocalHostAnswer* out, const Deadline& deadline = Deadline());
// Forgets the cached answer (tests).
void ForgetLocalHost();

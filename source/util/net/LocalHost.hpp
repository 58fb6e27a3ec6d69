// This host's own name and address, for protocols that name the sending host: the
// SMTP greeting (RFC 5321 section 4.1.1.1) and an SNMP trap's source or agent address.
// Each call asks the system afresh (gethostname, then the resolver); safe on any thread.
// LocalHostCache.hpp keeps the answer for senders that need it on every call.
#pragma once

#include <string>

#include "source/util/net/Deadline.hpp"

// The name the host gives itself; "" when it has none.
std::string LocalHostName();

// The resolver's answer for that name: its canonical name, the numeric text of its
// first IPv6 or IPv4 address, and its first IPv4 address (network byte order). Any
// pointer may be null; what the answer lacks is left as it was. False when the host
// has no name or the name does not resolve before deadline.
bool ResolveLocalHost(std::string* canonicalName, std::string* firstAddress, unsigned char firstIpv4[4] = nullptr,
                      const Deadline& deadline = Deadline());

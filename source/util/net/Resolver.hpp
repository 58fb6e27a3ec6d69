// Resolve: the one way the library turns a host name into addresses (getaddrinfo,
// RFC 3493 section 6.1), bounded by the call's deadline. The system resolver has no
// time-out of its own that a caller can set: a silent DNS server holds it for
// resolv.conf's timeout x attempts x servers. So a name is looked up on a thread of its
// own and the caller waits for the answer or the deadline, whichever comes first; a
// lookup the deadline beat runs on to its end and frees what it got. An address literal
// is its own answer, taken at once on the caller's thread, and so is any name when there
// is no deadline. Safe on any thread.
#pragma once

#include "source/platform/AddrInfoList.hpp"
#include "source/util/net/Deadline.hpp"

namespace net {

// Resolve's result when the deadline passed first: positive, where every getaddrinfo
// code (EAI_*) is negative.
constexpr int kResolveTimedOut = 1;

// getaddrinfo(host, service, hints) into *out (emptied first), within deadline: 0, the
// EAI_* code, or kResolveTimedOut. AI_NUMERICHOST is added for an IPv4 or IPv6 literal.
int Resolve(const char* host, const char* service, const addrinfo& hints, const Deadline& deadline,
            AddrInfoList* out);

// True when host is an IPv4 or IPv6 address literal (inet_pton's forms).
bool IsAddressLiteral(const char* host);

// True for "invalid" and names under it (RFC 6761 section 6.4), any case, with or without
// the final dot: Resolve answers EAI_NONAME for them at once, asking no name server.
bool IsInvalidName(const char* host);

}  // namespace net

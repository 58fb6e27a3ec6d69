// The request-and-acknowledge loop of informs and engine discovery: a message sent up
// to retries + 1 times, the same bytes each time (so the same request id), each attempt
// waiting timeoutMs for an answer that the judge accepts, all within the call's deadline.
// One call per exchange, on the caller's thread.
#pragma once

#include <functional>
#include <string>

#include "source/notify/snmp/SnmpUdpPeer.hpp"

namespace snmp {

// What the judge says of a datagram: not ours (keep waiting), or a final result code.
constexpr int kNotOurs = 1;

// The judge's final code, ORV_SNMP_NOT_ACKNOWLEDGED when every attempt went out and
// none was answered, ORV_SNMP_TIMEOUT when the deadline came before the last attempt
// could go (or a send failure's code). The peer's socket carries the deadline too.
int Exchange(UdpPeer* peer, const std::string& message, int retries, int timeoutMs, const Deadline& deadline,
             const std::function<int(const std::string& datagram)>& judge);

}  // namespace snmp

/*
 * Sends one message and waits for an answer that the caller's judge accepts, sending the same
 * bytes again whenever an attempt's wait runs out.
 */
#include "source/notify/snmp/SnmpExchange.hpp"

#include "frame/DebugTrace.hpp"
#include "orvnotify/orvnotify_snmp.h"

namespace snmp {

int Exchange(UdpPeer* peer, const std::string& message, int retries, int timeoutMs, const Deadline& deadline,
             const std::function<int(const std::string&)>& judge) {
  std::string datagram;
  peer->SetDeadline(deadline);
  // With retries 2 the message goes out at most three times; a negative count sends nothing and
  // ends in ORV_SNMP_NOT_ACKNOWLEDGED.
  for (int attempt = 0; attempt <= retries; ++attempt) {
    if (deadline.Expired()) {
      DebugTrace(ORV_TRACE_INFO, "snmp::Exchange", "the call's time-out ran out before attempt %d of %d\n",
                 attempt + 1, retries + 1);
      return ORV_SNMP_TIMEOUT;
    }
    int sent = peer->Send(message);
    if (sent != 0) return sent;
    const int64_t end = MonotonicMs() + timeoutMs;
    // The wait is measured against a fixed end, so stray datagrams cannot prolong it: with
    // timeoutMs 1000, one judged kNotOurs after 300 ms leaves 700.
    for (int64_t left = timeoutMs; left > 0; left = end - MonotonicMs()) {
      if (!peer->Receive(static_cast<int>(left), &datagram)) break;
      int verdict = judge(datagram);
      if (verdict != kNotOurs) return verdict;
    }
    DebugTrace(ORV_TRACE_INFO, "snmp::Exchange", "no answer within %d ms (attempt %d of %d)\n", timeoutMs,
               attempt + 1, retries + 1);
  }
  return ORV_SNMP_NOT_ACKNOWLEDGED;
}

}  // namespace snmp

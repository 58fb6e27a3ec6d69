// One UDP exchange partner of the SNMPv3 trap and inform senders: the destination's
// address prepared once, a datagram socket in its family, and receiving with a deadline.
// One object per call, used by one thread.
#pragma once

#include <cstdint>
#include <string>

#include "source/notify/snmp/SnmpDestination.hpp"
#include "source/util/net/SocketRef.hpp"

namespace snmp {

class UdpPeer {
 public:
  // 0, or the family code of the failure (ORV_SNMP_INIT_FAILED).
  int Open(const Destination& destination);
  // 0, or ORV_SNMP_NOT_SENT plus the socket's public code.
  int Send(const std::string& message);
  // One datagram within waitMs into *message; false on time-out or failure.
  bool Receive(int waitMs, std::string* message);

 private:
  SocketRef m_socket;
};

// Milliseconds on a monotonic clock.
int64_t MonotonicMs();

}  // namespace snmp

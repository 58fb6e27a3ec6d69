// The one UDP peer of every SNMP sender (v1, v2c and v3 traps, informs): the
// destination's address prepared once, a datagram socket in its family connected to it
// (the system keeps the route, so a datagram costs no lookup), and receiving with a
// deadline. An exchange that waits for an answer needs that connection, so the system
// delivers only datagrams from that address and port: a Response from anyone else never
// reaches the judge.
// One object per call, used by one thread. The socket, with its prepared address, goes
// back to a small process-wide pool when the call ends and serves the next call to the
// same destination for a while (a socket per call costs more than an inform's own work);
// a datagram left over from an earlier exchange is no answer to a later one, whose
// request and message ids differ.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "source/notify/snmp/SnmpDestination.hpp"
#include "source/util/net/Deadline.hpp"
#include "source/util/net/SocketRef.hpp"

namespace snmp {

class UdpPeer {
 public:
  UdpPeer() = default;
  ~UdpPeer();
  UdpPeer(const UdpPeer&) = delete;
  UdpPeer& operator=(const UdpPeer&) = delete;

  // 0, or the family code of the failure: the socket's code for a name that does not
  // resolve (-5000006), else ORV_SNMP_INIT_FAILED. mustConnect: an exchange that waits
  // for an answer fails when the socket cannot be connected; any other socket that cannot
  // be names the destination in each datagram instead.
  int Open(const Destination& destination, bool mustConnect = false);
  // The deadline of the call: every send and receive ends by it (set before or after Open).
  void SetDeadline(const Deadline& deadline);
  // 0, or ORV_SNMP_NOT_SENT plus the socket's public code (ORV_SNMP_SEND_FAILED for a
  // message over the largest datagram).
  int Send(const std::string& message) { return Send(message.data(), message.size()); }
  int Send(const char* data, size_t length);
  // One datagram within waitMs (and the deadline) into *message; false on time-out or failure.
  bool Receive(int waitMs, std::string* message);

 private:
  SocketRef m_socket;
  std::string m_key;  // the destination, for the pool
  Deadline m_deadline;
  std::unique_ptr<char[]> m_buffer;  // one datagram, allocated on the first receive, not zeroed
};

// Milliseconds on a monotonic clock.
int64_t MonotonicMs();

}  // namespace snmp

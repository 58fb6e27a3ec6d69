// A UDP socket bound on a loopback address that a test reads by hand (bounded waits).
#pragma once

#include <cstdint>
#include <string>

namespace orvtest {

class UdpReceiver {
 public:
  // address "127.0.0.1", another 127.x address, or "::1"; port 0 picks a free port.
  explicit UdpReceiver(const std::string& address = "127.0.0.1", uint16_t port = 0);
  ~UdpReceiver();
  UdpReceiver(const UdpReceiver&) = delete;
  UdpReceiver& operator=(const UdpReceiver&) = delete;

  uint16_t Port() const { return m_port; }
  int Fd() const { return m_fd; }
  // One datagram, or "" when none arrives within waitMs.
  std::string Receive(int waitMs = 3000);
  // One datagram, answered with reply to its source ("" sends nothing back).
  std::string ReceiveAndAnswer(const std::string& reply, int waitMs = 3000);

 private:
  int m_fd = -1;
  uint16_t m_port = 0;
};

// Points the library's trap destination port at a receiver for the life of the object.
class TrapPortOverride {
 public:
  explicit TrapPortOverride(uint16_t port);
  ~TrapPortOverride();
};

}  // namespace orvtest

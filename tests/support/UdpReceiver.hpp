// A UDP socket bound on a loopback address that a test reads by hand (bounded waits).
#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <string>

namespace orvtest {

class UdpReceiver {
 public:
  // address "127.0.0.1", another 127.x address, or "::1"; port 0 picks a free port.
  // Throws std::runtime_error when the socket cannot be bound.
  explicit UdpReceiver(const std::string& address = "127.0.0.1", uint16_t port = 0);
  // The same without the throw, for ports that need root: Bound() and Error() tell.
  UdpReceiver(const std::string& address, uint16_t port, const std::nothrow_t&);
  ~UdpReceiver();
  UdpReceiver(const UdpReceiver&) = delete;
  UdpReceiver& operator=(const UdpReceiver&) = delete;

  bool Bound() const { return m_fd >= 0; }
  const std::string& Error() const { return m_error; }
  uint16_t Port() const { return m_port; }
  int Fd() const { return m_fd; }
  // One datagram, or "" when none arrives within waitMs (at once when not bound).
  std::string Receive(int waitMs = 3000);
  // One datagram, answered with reply to its source ("" sends nothing back).
  std::string ReceiveAndAnswer(const std::string& reply, int waitMs = 3000);
  // One datagram, answered with what answer(datagram) returns ("" sends nothing back).
  std::string ReceiveAndReply(const std::function<std::string(const std::string&)>& answer, int waitMs = 3000);

 private:
  int m_fd = -1;
  uint16_t m_port = 0;
  std::string m_error;
};

// Points the library's trap destination port at a receiver for the life of the object.
class TrapPortOverride {
 public:
  explicit TrapPortOverride(uint16_t port);
  ~TrapPortOverride();
};

}  // namespace orvtest

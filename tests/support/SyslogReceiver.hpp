// A syslog receiver over UDP (RFC 5426) on a loopback address, for the reports an event
// source sends to a server name. Binding port 514 needs root; Bound() says whether it
// worked, so that a test can skip.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "support/UdpReceiver.hpp"

namespace orvtest {

class SyslogReceiver : public UdpReceiver {
 public:
  explicit SyslogReceiver(const std::string& host = "127.0.0.1", uint16_t port = 514)
      : UdpReceiver(host, port, std::nothrow) {}

  // The next datagram, or "" when none arrives within limit.
  std::string Receive(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    return UdpReceiver::Receive(static_cast<int>(limit.count()));
  }
};

}  // namespace orvtest

// A syslog receiver over UDP (RFC 5426) on a loopback address, for the reports an event
// source sends to a server name. Binding port 514 needs root; Bound() says whether it
// worked, so that a test can skip.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace orvtest {

class SyslogReceiver {
 public:
  explicit SyslogReceiver(const std::string& host = "127.0.0.1", uint16_t port = 514);
  ~SyslogReceiver();
  SyslogReceiver(const SyslogReceiver&) = delete;
  SyslogReceiver& operator=(const SyslogReceiver&) = delete;

  bool Bound() const { return m_fd >= 0; }
  const std::string& Error() const { return m_error; }
  // The next datagram, or "" when none arrives within limit.
  std::string Receive(std::chrono::milliseconds limit = std::chrono::seconds(5));

 private:
  int m_fd = -1;
  std::string m_error;
};

}  // namespace orvtest

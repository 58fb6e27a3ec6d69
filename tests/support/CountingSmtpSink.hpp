// A loopback SMTP receiver that counts what the outbox's session reuse must change:
// connections, messages and RSET commands, and keeps each message's recipient and
// subject in the order taken.
// A thread per connection (LoopbackAcceptor); every read bounded.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "support/LoopbackAcceptor.hpp"

namespace orvtest {

class CountingSmtpSink {
 public:
  CountingSmtpSink() = default;
  CountingSmtpSink(const CountingSmtpSink&) = delete;
  CountingSmtpSink& operator=(const CountingSmtpSink&) = delete;

  uint16_t Port() const { return m_acceptor.Port(); }
  int Connections() const { return m_acceptor.Connections(); }
  int Messages() const { return m_messages.load(); }
  int Resets() const { return m_resets.load(); }
  int Quits() const { return m_quits.load(); }
  struct Message {
    std::string recipient;  // the RCPT TO path, "<a@b>"
    std::string subject;    // the Subject field's value
  };
  // In the order the messages were taken.
  std::vector<Message> Taken() const;

 private:
  void Serve(int fd);

  std::atomic<int> m_messages{0}, m_resets{0}, m_quits{0};
  mutable std::mutex m_mutex;
  std::vector<Message> m_taken;
  LoopbackAcceptor m_acceptor{"CountingSmtpSink", [this](int fd, int) { Serve(fd); }};  // last: its threads use the above
};

}  // namespace orvtest

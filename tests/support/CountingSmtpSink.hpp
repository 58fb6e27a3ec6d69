// A loopback SMTP receiver that counts what the outbox's session reuse must change:
// connections, messages and RSET commands, and keeps each message's recipient and
// subject in the order taken.
// A thread per connection (as a real server serves several clients); every read bounded.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvtest {

class CountingSmtpSink {
 public:
  CountingSmtpSink();
  ~CountingSmtpSink();
  CountingSmtpSink(const CountingSmtpSink&) = delete;
  CountingSmtpSink& operator=(const CountingSmtpSink&) = delete;

  uint16_t Port() const { return m_port; }
  int Connections() const { return m_connections.load(); }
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
  void Accept();
  void Serve(int fd);

  int m_listen = -1;
  uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_connections{0}, m_messages{0}, m_resets{0}, m_quits{0};
  mutable std::mutex m_mutex;
  std::vector<Message> m_taken;
  std::vector<std::thread> m_threads;
  std::thread m_acceptor;
};

}  // namespace orvtest

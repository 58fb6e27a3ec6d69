// SinkServer: an SMTP server for the benchmarks, on a free loopback port: one thread,
// one connection at a time (or, concurrent, a thread per connection, as a real server
// serves several clients), every reply at once, the data discarded. What the clients
// measure against it is their own cost.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackSocket.hpp"

// Speaks just enough SMTP for a client to finish its sessions, and counts connections and
// completed messages, which can be read while it runs. Run accepts on its own thread and either
// calls Serve itself, so the next client waits for the session to end, or starts a thread for it.
// The counters and the stop flag are atomic because they cross threads. Destruction waits for
// sessions still open, so clients are best gone by then.
class SinkServer {
 public:
  explicit SinkServer(bool concurrent = false) : m_concurrent(concurrent) {
    m_fd = BindLoopback(SOCK_STREAM, &m_port);
    m_thread = std::thread([this] { Run(); });
  }
  ~SinkServer() {
    m_stop = true;
    ::shutdown(m_fd, SHUT_RDWR);
    m_thread.join();
    // Only the accept thread adds to m_sessions, so the list is final once that thread has been
    // joined.
    for (std::thread& t : m_sessions) t.join();
    ::close(m_fd);
  }
  unsigned short Port() const { return m_port; }
  long Messages() const { return m_messages.load(); }
  long Connections() const { return m_connections.load(); }

 private:
  void Run() {
    while (!m_stop) {
      pollfd p{m_fd, POLLIN, 0};
      // The 200 ms limit brings the loop back to m_stop even when no client connects.
      if (::poll(&p, 1, 200) <= 0) continue;
      int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      ++m_connections;
      if (m_concurrent) {
        m_sessions.emplace_back([this, c] {
          Serve(c);
          ::close(c);
        });
        continue;
      }
      Serve(c);
      ::close(c);
    }
  }
  static void Say(int c, const char* text) { (void)::send(c, text, std::strlen(text), MSG_NOSIGNAL); }
  void Serve(int c) {
    Say(c, "220 sink ESMTP\r\n");
    std::string pending;
    bool data = false;
    std::vector<char> buffer(1 << 16);
    for (;;) {
      pollfd q{c, POLLIN, 0};
      if (::poll(&q, 1, 10000) <= 0) return;
      ssize_t n = ::recv(c, buffer.data(), buffer.size(), 0);
      if (n <= 0) return;
      pending.append(buffer.data(), static_cast<size_t>(n));
      for (;;) {
        if (data) {
          size_t end = pending.find("\r\n.\r\n");
          if (end == std::string::npos) {
            // The end marker may be split between two reads, with at most four of its five bytes
            // here; keeping the last 8 bytes preserves them, and dropping the rest keeps a long
            // body from piling up.
            if (pending.size() > 8) pending.erase(0, pending.size() - 8);
            break;
          }
          pending.erase(0, end + 5);
          data = false;
          // Counted before the reply, so a client that has read its 250 already finds the message
          // in Messages().
          ++m_messages;
          Say(c, "250 queued\r\n");
          continue;
        }
        size_t eol = pending.find("\r\n");
        if (eol == std::string::npos) break;
        std::string line = pending.substr(0, eol);
        pending.erase(0, eol + 2);
        if (strncasecmp(line.c_str(), "EHLO", 4) == 0) Say(c, "250-sink\r\n250-8BITMIME\r\n250 HELP\r\n");
        else if (strncasecmp(line.c_str(), "DATA", 4) == 0) data = true, Say(c, "354 go\r\n");
        else if (strncasecmp(line.c_str(), "QUIT", 4) == 0) return Say(c, "221 bye\r\n");
        else Say(c, "250 ok\r\n");
      }
    }
  }
  int m_fd;
  unsigned short m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<long> m_messages{0};
  std::atomic<long> m_connections{0};
  bool m_concurrent;
  std::vector<std::thread> m_sessions;
  std::thread m_thread;
};


// The accept loop of the loopback sinks: a listening socket on 127.0.0.1 (a free port)
// whose connections are each served on a thread of their own (as a real server serves
// several clients) until the acceptor is destroyed. A sink holds it as its last member,
// so that its threads end before the members they use go.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace orvtest {

class LoopbackAcceptor {
 public:
  // serve(fd, connection) runs on the connection's thread: connection is 1, 2, ... in the
  // order accepted; it closes fd, and returns soon once Stopping().
  using Serve = std::function<void(int fd, int connection)>;
  // name: the sink, for the error when it cannot listen.
  LoopbackAcceptor(const char* name, Serve serve);
  ~LoopbackAcceptor();
  LoopbackAcceptor(const LoopbackAcceptor&) = delete;
  LoopbackAcceptor& operator=(const LoopbackAcceptor&) = delete;

  uint16_t Port() const { return m_port; }
  int Connections() const { return m_connections.load(); }
  bool Stopping() const { return m_stop.load(); }

 private:
  void Accept();

  Serve m_serve;
  int m_listen = -1;
  uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_connections{0};
  std::vector<std::thread> m_threads;
  std::thread m_acceptor;
};

// True when fd has bytes to read (or its end) within ms milliseconds.
bool ReadableWithin(int fd, int ms);

}  // namespace orvtest

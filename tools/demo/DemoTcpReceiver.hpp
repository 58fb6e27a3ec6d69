// A one-connection TCP receiver on 127.0.0.1 for the demo steps: it listens on a free
// port, accepts one connection within a bounded wait on its own thread, hands it to the
// serve function and closes it.
#pragma once

#include <functional>
#include <thread>

namespace demo {

class DemoTcpReceiver {
 public:
  // serve(connection) runs on the receiver's thread; the receiver closes the connection.
  explicit DemoTcpReceiver(std::function<void(int connection)> serve);
  ~DemoTcpReceiver();
  DemoTcpReceiver(const DemoTcpReceiver&) = delete;
  DemoTcpReceiver& operator=(const DemoTcpReceiver&) = delete;

  bool Ready() const { return m_fd >= 0; }
  unsigned short Port() const { return m_port; }
  // Waits until the connection has been served (or the accept wait ran out).
  void Wait();

  static constexpr int kWaitMs = 5000;

 private:
  int m_fd = -1;
  unsigned short m_port = 0;
  std::thread m_thread;
};

}  // namespace demo

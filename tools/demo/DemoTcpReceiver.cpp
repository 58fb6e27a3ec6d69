/*
 * Listening starts before the thread does, so a client may connect as soon as Ready() is true; if
 * setup fails there is no thread and Wait() returns at once.
 */
#include "DemoTcpReceiver.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "DemoSupport.hpp"

namespace demo {

DemoTcpReceiver::DemoTcpReceiver(std::function<void(int)> serve) {
  m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_fd < 0 || !BindIPv4(m_fd, "127.0.0.1", 0, &m_port) || ::listen(m_fd, 1) != 0) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    return;
  }
  m_thread = std::thread([this, serve = std::move(serve)] {
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, kWaitMs) <= 0) return;
    int connection = ::accept(m_fd, nullptr, nullptr);
    if (connection < 0) return;
    serve(connection);
    ::close(connection);
  });
}

// The join comes first because the thread still polls and accepts on m_fd.
DemoTcpReceiver::~DemoTcpReceiver() {
  Wait();
  if (m_fd >= 0) ::close(m_fd);
}

void DemoTcpReceiver::Wait() {
  if (m_thread.joinable()) m_thread.join();
}

}  // namespace demo

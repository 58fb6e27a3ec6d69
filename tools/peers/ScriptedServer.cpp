/*
 * Plays a fixed list of steps against TCP clients. The chained calls only append to m_steps; Start
 * then launches one thread that accepts connections one at a time and runs the whole list on each.
 * The steps and the connection count are read without a lock, so they must be complete before
 * Start. What the thread reads and counts is shared through m_mutex, so results can be queried
 * while it runs, but they are final only after Join. The socket already listens after
 * construction, so a client may connect before Start and wait in the queue.
 */
#include "ScriptedServer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "SockAddr.hpp"

namespace orvtest {

namespace {
bool WaitFor(int fd, short events, int ms) {
  pollfd p{fd, events, 0};
  return ::poll(&p, 1, ms) > 0;
}
}  // namespace

ScriptedServer::ScriptedServer(const std::string& host, uint16_t port) {
  sockaddr_storage ss;
  socklen_t len = MakeSockAddr(host, port, &ss);
  m_listen = ::socket(ss.ss_family, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(m_listen, reinterpret_cast<sockaddr*>(&ss), len) != 0 || ::listen(m_listen, 16) != 0)
    throw std::runtime_error("ScriptedServer: cannot listen on " + host);
  // Read back from the socket because port 0 leaves the choice to the kernel.
  m_port = BoundPort(m_listen);
}

// The thread polls m_listen, so it must end before the socket is closed. If a client never comes,
// this waits for the accept to time out unless StopListening was called.
ScriptedServer::~ScriptedServer() {
  Join();
  if (m_listen >= 0) ::close(m_listen);
}

ScriptedServer& ScriptedServer::Send(const std::string& bytes) {
  m_steps.push_back({Step::kSend, bytes, 0, 0, {}});
  return *this;
}
// Ten bytes with a pieceSize of 4 go out as 4, 4 and 2, with a pause after each piece, the last
// included. pieceSize must be at least 1, since the loop advances by it.
ScriptedServer& ScriptedServer::SendInPieces(const std::string& bytes, size_t pieceSize, int pauseMs) {
  m_steps.push_back({Step::kPieces, bytes, pieceSize, pauseMs, {}});
  return *this;
}
ScriptedServer& ScriptedServer::ExpectLine() {
  m_steps.push_back({Step::kLine, {}, 0, 0, {}});
  return *this;
}
ScriptedServer& ScriptedServer::ExpectBytes(size_t count) {
  m_steps.push_back({Step::kBytes, {}, count, 0, {}});
  return *this;
}
ScriptedServer& ScriptedServer::ExpectUntil(const std::string& terminator) {
  m_steps.push_back({Step::kUntil, terminator, 0, 0, {}});
  return *this;
}
ScriptedServer& ScriptedServer::Pause(int ms) {
  m_steps.push_back({Step::kPause, {}, 0, ms, {}});
  return *this;
}
ScriptedServer& ScriptedServer::Close() {
  m_steps.push_back({Step::kClose, {}, 0, 0, {}});
  return *this;
}
ScriptedServer& ScriptedServer::Reset() {
  m_steps.push_back({Step::kReset, {}, 0, 0, {}});
  return *this;
}
ScriptedServer& ScriptedServer::Do(std::function<void(int)> action) {
  m_steps.push_back({Step::kDo, {}, 0, 0, std::move(action)});
  return *this;
}
ScriptedServer& ScriptedServer::Connections(int count) {
  m_connections = count;
  return *this;
}

void ScriptedServer::Start() { m_thread = std::thread([this] { Run(); }); }

void ScriptedServer::Join() {
  if (m_thread.joinable()) m_thread.join();
}

void ScriptedServer::StopListening() {
  // Set before the shutdown, so that when the waiting accept wakes and fails, Run sees the flag
  // and leaves without marking a failure. A script already under way still runs to its end.
  m_stopped = true;
  ::shutdown(m_listen, SHUT_RDWR);
  Join();
}

void ScriptedServer::Run() {
  for (int i = 0; i < m_connections && !m_stopped; ++i) {
    // One missing client marks the run as failed and gives up the remaining connections, whereas a
    // failed script below lets the next connection go ahead.
    if (!WaitFor(m_listen, POLLIN, kWaitMs)) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_failed = true;
      return;
    }
    int fd = ::accept(m_listen, nullptr, nullptr);
    if (fd < 0) continue;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      ++m_accepted;
    }
    bool ok = RunScript(fd);
    if (fd >= 0) ::close(fd);
    if (!ok) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_failed = true;
    }
  }
}

// Reads one byte per call so that a step never takes bytes beyond its own end; the rest stay in
// the socket for the next step. Each byte is recorded even if the step later fails.
bool ScriptedServer::ReadByte(int fd, char* c) {
  if (!WaitFor(fd, POLLIN, kWaitMs)) return false;
  if (::recv(fd, c, 1, 0) != 1) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_received.push_back(*c);
  return true;
}

bool ScriptedServer::RunScript(int fd) {
  for (const Step& step : m_steps) {
    switch (step.kind) {
      case Step::kSend:
        if (::send(fd, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL) < 0) return false;
        break;
      case Step::kPieces:
        for (size_t at = 0; at < step.bytes.size(); at += step.count) {
          std::string piece = step.bytes.substr(at, step.count);
          if (::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) < 0) return false;
          std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
        }
        break;
      case Step::kLine: {
        std::string line;
        char c;
        while (true) {
          if (!ReadByte(fd, &c)) return false;
          if (c == '\n') break;
          line.push_back(c);
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Locked only after the line is complete, because ReadByte takes the same non-recursive
        // mutex. A line cut off by a disconnect shows up in Received but not in Lines.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(line);
        break;
      }
      case Step::kBytes: {
        char c;
        for (size_t i = 0; i < step.count; ++i)
          if (!ReadByte(fd, &c)) return false;
        break;
      }
      case Step::kUntil: {
        std::string tail;
        char c;
        // The size test comes first so the subtraction cannot wrap. An empty terminator matches at
        // once and reads nothing.
        while (tail.size() < step.bytes.size() ||
               tail.compare(tail.size() - step.bytes.size(), step.bytes.size(), step.bytes) != 0) {
          if (!ReadByte(fd, &c)) return false;
          tail.push_back(c);
        }
        break;
      }
      case Step::kPause:
        std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
        break;
      case Step::kClose:
        ::shutdown(fd, SHUT_WR);
        // Drain briefly so the close is a FIN, not a reset caused by unread data.
        {
          // Stops at end of stream, on an error or after 200 ms without data. These bytes are not
          // added to m_received.
          char sink[256];
          while (WaitFor(fd, POLLIN, 200) && ::recv(fd, sink, sizeof sink, 0) > 0) {
          }
        }
        return true;
      case Step::kReset: {
        // Lingering for zero seconds makes the close in Run send a reset. Returning here, as for
        // kClose, means later steps do not run.
        linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        return true;
      }
      case Step::kDo:
        // Run closes fd afterwards, so the action must leave it open. Bytes it reads itself do not
        // appear in Received.
        step.action(fd);
        break;
    }
  }
  return true;
}

std::string ScriptedServer::Received() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_received;
}
std::vector<std::string> ScriptedServer::Lines() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lines;
}
int ScriptedServer::Accepted() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_accepted;
}
bool ScriptedServer::ConnectionWaiting() const { return WaitFor(m_listen, POLLIN, 0); }

bool ScriptedServer::Failed() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_failed;
}

}  // namespace orvtest

// A loopback HTTP/1.1 receiver that counts what scripted peers must count: connections,
// requests per connection (keep-alive), when each request came and how many were in
// flight at once across sinks; its answers are chosen per request (a status, extra
// header lines, a delay), so that it can also refuse with 429 and Retry-After. One
// thread per connection (LoopbackAcceptor); every read is bounded.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "support/LoopbackAcceptor.hpp"

namespace orvtest {

class HttpSink {
 public:
  struct Request {
    std::string method, path;
    int connection;  // 1, 2, ... in the order accepted
    std::chrono::steady_clock::time_point at;
  };
  struct Answer {
    int status = 200;
    std::string headers;  // extra lines, each ending in CR LF
    int delayMs = 0;      // before the answer
  };
  using Responder = std::function<Answer(const Request&)>;

  // inFlight (may be null) counts requests being answered, shared by several sinks.
  explicit HttpSink(Responder responder = nullptr, std::atomic<int>* inFlight = nullptr);
  HttpSink(const HttpSink&) = delete;
  HttpSink& operator=(const HttpSink&) = delete;

  uint16_t Port() const { return m_acceptor.Port(); }
  std::vector<Request> Requests() const;
  int Connections() const { return m_acceptor.Connections(); }
  // The most requests in flight at once that this sink saw through inFlight.
  int MostInFlight() const { return m_mostInFlight.load(); }

 private:
  void Serve(int fd, int connection);

  Responder m_responder;
  std::atomic<int>* m_inFlight;
  std::atomic<int> m_mostInFlight{0};
  mutable std::mutex m_mutex;
  std::vector<Request> m_requests;
  LoopbackAcceptor m_acceptor{"HttpSink", [this](int fd, int connection) { Serve(fd, connection); }};  // last
};

}  // namespace orvtest

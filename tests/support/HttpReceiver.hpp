// A loopback HTTP/1.1 receiver for the hosted services' tests: it reads each request
// (head and Content-Length body), hands it to the test's handler and writes the handler's
// answer, keeping the connection while both sides allow. It stands in for a hosted
// service, so a handler checks the request shape the service documents and answers as
// the service does. One connection at a time; every wait is bounded.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvtest {

struct ReceivedRequest {
  std::string method;
  std::string target;                         // as on the request line
  std::map<std::string, std::string> fields;  // names in lower case
  std::string body;

  std::string Field(const std::string& lowerName) const {
    auto it = fields.find(lowerName);
    return it == fields.end() ? std::string() : it->second;
  }
};

struct CannedAnswer {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> fields;  // besides Content-Length
};

class HttpReceiver {
 public:
  using Handler = std::function<CannedAnswer(const ReceivedRequest&)>;

  explicit HttpReceiver(Handler handler);
  ~HttpReceiver();
  HttpReceiver(const HttpReceiver&) = delete;
  HttpReceiver& operator=(const HttpReceiver&) = delete;

  uint16_t Port() const { return m_port; }
  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }
  std::vector<ReceivedRequest> Requests() const;

  static constexpr int kWaitMs = 10000;

 private:
  void Run();
  void Serve(int fd);

  Handler m_handler;
  int m_listen = -1;
  uint16_t m_port = 0;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  mutable std::mutex m_mutex;
  std::vector<ReceivedRequest> m_requests;
};

}  // namespace orvtest

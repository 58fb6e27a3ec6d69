// A loopback HTTP/1.1 endpoint for tests of HTTP clients (token, device and introspection
// endpoints, the hosted services' receivers): each connection carries one request, which
// the handler answers; the
// connection then closes. Every request is recorded. Runs on its own thread; every wait
// is bounded.
//
//   orvtest::LoopbackHttpEndpoint endpoint([](const orvtest::HttpExchange& in) {
//     return orvtest::HttpAnswer{200, "{\"access_token\":\"t\"}"};
//   });
//   ... client posts to endpoint.Url("/token") ...
//   EXPECT_EQ(endpoint.Requests()[0].body, "grant_type=client_credentials");
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace orvtest {

struct HttpExchange {
  std::string method;
  std::string target;  // "/token"
  std::string head;    // the request line and header fields, CR LF separated
  std::string body;
  // The value of a header field (case-insensitive name), "" when absent.
  std::string Header(const std::string& name) const;
  // A field of a form body ("" when absent), decoded.
  std::string FormField(const std::string& name) const;
};

struct HttpAnswer {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> fields = {};  // further header fields (Retry-After, Location)
};

class LoopbackHttpEndpoint {
 public:
  using Handler = std::function<HttpAnswer(const HttpExchange&)>;
  explicit LoopbackHttpEndpoint(Handler handler);
  ~LoopbackHttpEndpoint();
  LoopbackHttpEndpoint(const LoopbackHttpEndpoint&) = delete;
  LoopbackHttpEndpoint& operator=(const LoopbackHttpEndpoint&) = delete;

  int Port() const { return m_port; }
  std::string Url(const std::string& path) const;
  std::vector<HttpExchange> Requests() const;

 private:
  void Run();
  void Serve(int fd);

  Handler m_handler;
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  mutable std::mutex m_mutex;
  std::vector<HttpExchange> m_requests;
};

}  // namespace orvtest

// A small HTTP/1.1 server for "outbox serve", over libmicrohttpd (its own polling thread):
// a request arrives as method, path, query and form fields and the Authorization line;
// the handler answers with a status, a content type, a body and extra header lines.
// The handler may run on the server's thread while the caller waits for a stop signal.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct MHD_Daemon;

namespace cli {

struct HttpRequest {
  std::string method, path;
  std::map<std::string, std::string> query, form;  // form: an urlencoded POST body
  std::string authorization;
};

struct HttpAnswer {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

class HttpServer {
 public:
  using Handler = std::function<HttpAnswer(const HttpRequest&)>;
  HttpServer() = default;
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on address (IPv4 or IPv6 literal) and port (0: any free one). False with the
  // reason in *error.
  bool Start(const std::string& address, unsigned short port, Handler handler, std::string* error);
  unsigned short Port() const { return m_port; }
  void Stop();

 private:
  Handler m_handler;
  MHD_Daemon* m_daemon = nullptr;
  // The server library's own words while Start runs (why a bind failed); later ones go
  // to standard error.
  std::atomic<bool> m_starting{false};
  std::mutex m_logLock;
  std::string m_startLog;
  unsigned short m_port = 0;

  friend struct HttpServerGlue;
};

}  // namespace cli

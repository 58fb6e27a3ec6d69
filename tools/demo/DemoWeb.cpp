// Demo step "web": an HTTP receiver on 127.0.0.1 inside this process, one POST sent to
// it through WebNotify, and the request line, headers and body it received.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "DemoSupport.hpp"
#include "DemoTcpReceiver.hpp"
#include "orvnotify/orvnotify.h"

namespace {

// Accepts one connection, reads one request (head and Content-Length body, bounded in
// size and time) and answers 200 with a short body.
class DemoWebReceiver {
 public:
  bool Ready() const { return m_tcp.Ready(); }
  unsigned short Port() const { return m_tcp.Port(); }
  const std::string& Request() {
    m_tcp.Wait();
    return m_request;
  }

 private:
  void Serve(int c) {
    size_t need = std::string::npos;
    char buffer[4096];
    while (m_request.size() < 65536) {
      pollfd q{c, POLLIN, 0};
      if (::poll(&q, 1, demo::DemoTcpReceiver::kWaitMs) <= 0) break;
      ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      m_request.append(buffer, static_cast<size_t>(n));
      size_t end = m_request.find("\r\n\r\n");
      if (end != std::string::npos && need == std::string::npos) {
        size_t at = m_request.find("Content-Length: ");
        need = end + 4 + (at != std::string::npos && at < end ? std::strtoul(m_request.c_str() + at + 16, nullptr, 10) : 0);
      }
      if (need != std::string::npos && m_request.size() >= need) break;
    }
    const char reply[] = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 9\r\nConnection: close\r\n\r\nreceived\n";
    (void)::send(c, reply, sizeof reply - 1, MSG_NOSIGNAL);
  }

  std::string m_request;
  demo::DemoTcpReceiver m_tcp{[this](int c) { Serve(c); }};  // last: its thread uses m_request
};

int RunWebDemo() {
  DemoWebReceiver receiver;
  if (!receiver.Ready()) {
    std::printf("web: no loopback port for the receiver\n");
    return 1;
  }
  std::printf("receiver: 127.0.0.1 tcp %u\n", receiver.Port());
  const char data[] = "event=disk-full&host=db1";
  char body[256];
  int length = sizeof body;
  int rc = WebNotify("127.0.0.1", receiver.Port(), 0, WEB_METHOD_POST, "notify/alert.cgi", PROXY_NONE, nullptr, 0,
                     nullptr, nullptr, nullptr, nullptr, body, &length, "X-Notify-Source: orvnotify demo", data,
                     sizeof data - 1, 5);
  std::printf("WebNotify: %d (%s)\n", rc, ORVNotifyResultText(rc));
  std::printf("server got:\n%s\n", receiver.Request().c_str());
  if (rc == 0) std::printf("server answered: %s", body);
  return rc == 0 ? 0 : 1;
}

const demo::DemoRegistration kDemo({"web", RunWebDemo});

}  // namespace

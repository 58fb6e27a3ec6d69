/*
 * Answers HTTP requests for tests over plain sockets, one connection at a time on a single thread.
 * Run polls the listening socket and hands each accepted connection to Serve, which reads until
 * the head and the announced body are in, cuts them into an HttpExchange, records it, calls the
 * handler and writes the answer. With one thread the handler never runs twice at once, and a later
 * client waits in the listen queue meanwhile. The recorded list is shared with the test's thread
 * and guarded by m_mutex.
 */
#include "support/LoopbackHttpEndpoint.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "tools/peers/SockAddr.hpp"

namespace orvtest {
namespace {

constexpr int kWaitMs = 10000;
constexpr size_t kMaxRequest = 1 << 20;

// A closed or broken connection also counts as readable, and the recv that follows then reports
// it. A timeout and a failed poll are both false.
bool Readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) > 0;
}

std::string Decoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

std::string HttpExchange::Header(const std::string& name) const {
  size_t at = head.find("\r\n");
  while (at != std::string::npos && at + 2 < head.size()) {
    size_t end = head.find("\r\n", at + 2);
    std::string line = head.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
    size_t colon = line.find(':');
    // Comparing the colon's position with the name's length first rules out longer names that
    // merely start alike, and lines without a colon.
    if (colon == name.size() && strncasecmp(line.c_str(), name.c_str(), colon) == 0) {
      size_t value = line.find_first_not_of(' ', colon + 1);
      return value == std::string::npos ? "" : line.substr(value);
    }
    at = end;
  }
  return "";
}

std::string HttpExchange::FormField(const std::string& name) const {
  size_t start = 0;
  while (start <= body.size()) {
    size_t amp = body.find('&', start);
    std::string pair = body.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    size_t eq = pair.find('=');
    // The name is decoded before it is compared, and the first match wins. A pair without "=" is a
    // field with an empty value: in "a=1&b", b gives "".
    if (Decoded(pair.substr(0, eq)) == name) return eq == std::string::npos ? "" : Decoded(pair.substr(eq + 1));
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return "";
}

LoopbackHttpEndpoint::LoopbackHttpEndpoint(Handler handler) : m_handler(std::move(handler)) {
  sockaddr_storage ss;
  socklen_t len = MakeSockAddr("127.0.0.1", 0, &ss);
  m_listen = ::socket(ss.ss_family, SOCK_STREAM, 0);
  if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&ss), len) != 0 || ::listen(m_listen, 16) != 0)
    throw std::runtime_error("LoopbackHttpEndpoint: cannot listen");
  m_port = BoundPort(m_listen);
  // Started last, because Run uses the listening socket at once.
  m_thread = std::thread([this] { Run(); });
}

LoopbackHttpEndpoint::~LoopbackHttpEndpoint() {
  m_stop = true;
  // Joined before the socket is closed, since Run still polls that descriptor until it sees
  // m_stop.
  if (m_thread.joinable()) m_thread.join();
  ::close(m_listen);
}

std::string LoopbackHttpEndpoint::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<HttpExchange> LoopbackHttpEndpoint::Requests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests;
}

void LoopbackHttpEndpoint::Run() {
  while (!m_stop) {
    // The short wait is what lets an idle loop notice m_stop, within about 50 ms.
    if (!Readable(m_listen, 50)) continue;
    int fd = ::accept(m_listen, nullptr, nullptr);
    if (fd < 0) continue;
    Serve(fd);
    ::close(fd);
  }
}

void LoopbackHttpEndpoint::Serve(int fd) {
  std::string bytes;
  size_t headEnd = std::string::npos;
  size_t wanted = 0;
  char chunk[4096];
  for (;;) {
    // Tested before waiting again, because a client that has sent everything keeps the connection
    // open for its answer. With the head ending at 60 and a body of 29 bytes, 60 + 4 + 29 = 93
    // bytes are enough.
    if (headEnd != std::string::npos && bytes.size() >= headEnd + 4 + wanted) break;
    if (bytes.size() > kMaxRequest || !Readable(fd, kWaitMs)) return;
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return;
    bytes.append(chunk, static_cast<size_t>(n));
    // Searches all bytes so far, so a blank line split over two reads is still found. Without a
    // Content-Length the body is taken as empty.
    if (headEnd == std::string::npos && (headEnd = bytes.find("\r\n\r\n")) != std::string::npos) {
      HttpExchange probe;
      probe.head = bytes.substr(0, headEnd);
      const std::string length = probe.Header("Content-Length");
      wanted = length.empty() ? 0 : static_cast<size_t>(std::stoul(length));
    }
  }
  HttpExchange in;
  in.head = bytes.substr(0, headEnd);
  in.body = bytes.substr(headEnd + 4, wanted);
  const std::string line = in.head.substr(0, in.head.find("\r\n"));
  in.method = line.substr(0, line.find(' '));
  const size_t targetStart = line.find(' ') + 1;
  // For "POST /token HTTP/1.1" the target starts at 5 and the next space is at 11, which leaves
  // the 6 characters "/token".
  in.target = line.substr(targetStart, line.find(' ', targetStart) - targetStart);
  {
    // Recorded before the answer is sent, so a client that has its answer can already find the
    // request in Requests(). The lock is released before the handler runs, so the handler may call
    // Requests() itself.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(in);
  }
  const HttpAnswer answer = m_handler(in);
  std::string fields;
  for (const auto& field : answer.fields) fields += field.first + ": " + field.second + "\r\n";
  std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " " + Reason(answer.status) +
                    "\r\nContent-Type: " + answer.contentType + "\r\nContent-Length: " +
                    std::to_string(answer.body.size()) + "\r\n" + fields + "Connection: close\r\n\r\n" +
                    answer.body;
  for (size_t done = 0; done < out.size();) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a client that hung
    // up into an error here instead of a SIGPIPE that would end the test process.
    ssize_t n = ::send(fd, out.data() + done, out.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace orvtest

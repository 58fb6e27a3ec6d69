/*
 * Runs a small HTTP server on one background thread, which the constructor starts and the
 * destructor stops and joins. Run accepts a connection and stays in Serve until that ends, so
 * later clients wait in the listen queue. Serve reads head and body, records the request, asks the
 * handler and writes its answer. Bytes past one request stay in the buffer for the next.
 */
#include "support/HttpReceiver.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

#include "support/SockAddr.hpp"

namespace orvtest {

namespace {

constexpr size_t kMaxRequest = 16 * 1024 * 1024;

// Also true when the peer has hung up, which the recv that follows then reports. A failed poll
// counts as a timeout.
bool Readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) > 0;
}

// Reads until buffer holds n bytes or the peer stops.
bool Fill(int fd, std::string* buffer, size_t n) {
  char chunk[16384];
  while (buffer->size() < n) {
    if (!Readable(fd, HttpReceiver::kWaitMs)) return false;
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0) return false;
    buffer->append(chunk, static_cast<size_t>(got));
    if (buffer->size() > kMaxRequest) return false;
  }
  return true;
}

bool ReadHead(int fd, std::string* buffer, size_t* end) {
  char chunk[16384];
  for (;;) {
    // Searches before reading, because the previous request may have left a whole head here, and
    // from the beginning, because the blank line may be split between two reads.
    const size_t found = buffer->find("\r\n\r\n");
    if (found != std::string::npos) {
      *end = found + 4;
      return true;
    }
    if (!Readable(fd, HttpReceiver::kWaitMs)) return false;
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0) return false;
    buffer->append(chunk, static_cast<size_t>(got));
    if (buffer->size() > kMaxRequest) return false;
  }
}

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 202:
      return "Accepted";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 429:
      return "Too Many Requests";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

void WriteAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error return instead of a SIGPIPE that would end the test process.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

}  // namespace

HttpReceiver::HttpReceiver(Handler handler) : m_handler(std::move(handler)) {
  sockaddr_storage ss;
  socklen_t len = MakeSockAddr("127.0.0.1", 0, &ss);
  m_listen = ::socket(ss.ss_family, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(m_listen, reinterpret_cast<sockaddr*>(&ss), len) != 0 || ::listen(m_listen, 64) != 0)
    throw std::runtime_error("HttpReceiver: cannot listen");
  m_port = BoundPort(m_listen);
  // Started in the body because m_stop, m_mutex and m_requests are declared after m_thread and
  // must exist before Run uses them.
  m_thread = std::thread([this] { Run(); });
}

HttpReceiver::~HttpReceiver() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
  ::close(m_listen);
}

std::vector<ReceivedRequest> HttpReceiver::Requests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests;
}

void HttpReceiver::Run() {
  while (!m_stop) {
    // Short polls, so the destructor never waits long for the thread.
    if (!Readable(m_listen, 50)) continue;
    const int fd = ::accept(m_listen, nullptr, nullptr);
    if (fd < 0) continue;
    Serve(fd);
    ::close(fd);
  }
}

void HttpReceiver::Serve(int fd) {
  std::string buffer;
  while (!m_stop) {
    size_t headEnd = 0;
    if (!ReadHead(fd, &buffer, &headEnd)) return;
    ReceivedRequest request;
    const std::string head = buffer.substr(0, headEnd);
    const size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const size_t space = line.find(' ');
    const size_t space2 = line.find(' ', space + 1);
    request.method = line.substr(0, space);
    request.target = line.substr(space + 1, space2 - space - 1);
    // headEnd includes the blank line, so the fields stop 2 before it. For GET / HTTP/1.1 with the
    // one field A: b, lineEnd is 14 and headEnd 24: the field is read at 16, at moves to 22 and
    // the loop ends.
    for (size_t at = lineEnd + 2; at < headEnd - 2;) {
      const size_t end = head.find("\r\n", at);
      const std::string field = head.substr(at, end - at);
      const size_t colon = field.find(':');
      std::string name = field.substr(0, colon);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string value = colon == std::string::npos ? std::string() : field.substr(colon + 1);
      // A value of spaces only gives npos, which erases all of it. If a field is repeated, the
      // last value stays.
      value.erase(0, value.find_first_not_of(' '));
      request.fields[name] = value;
      at = end + 2;
    }
    const size_t length =
        request.fields.count("content-length") ? std::stoul(request.fields["content-length"]) : 0;
    if (!Fill(fd, &buffer, headEnd + length)) return;
    request.body = buffer.substr(headEnd, length);
    buffer.erase(0, headEnd + length);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_requests.push_back(request);
    }
    // Called without the lock, so a handler may call Requests and finds the current request there.
    // It runs on the receiver's thread, so state it shares with the test needs guarding.
    const CannedAnswer answer = m_handler(request);
    std::string reply = "HTTP/1.1 " + std::to_string(answer.status) + " " + Reason(answer.status) + "\r\n";
    for (const auto& field : answer.fields) reply += field.first + ": " + field.second + "\r\n";
    // A 204 answer has no body in HTTP, so neither length nor body is sent, even if the handler
    // set one.
    if (answer.status != 204) reply += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
    reply += "\r\n";
    if (answer.status != 204) reply += answer.body;
    WriteAll(fd, reply);
    if (strcasecmp(request.Field("connection").c_str(), "close") == 0) return;
  }
}

}  // namespace orvtest

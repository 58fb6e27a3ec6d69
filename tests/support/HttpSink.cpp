/*
 * Answers HTTP requests on loopback with a scripted status, headers and delay, and logs each one.
 * Every connection has its own thread in Serve, so the responder may be called from several
 * threads at once. Serve owns the descriptor and closes it on each way out. The log is shared
 * under m_mutex, the in-flight counts through atomics.
 */
#include "support/HttpSink.hpp"

#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace orvtest {

namespace {

const int kWaitMs = 10000;

// The value of header name in head (case-insensitive name), "" when absent.
std::string HeaderValue(const std::string& head, const char* name) {
  // The leading line break ties a match to the start of a line, so neither the request line nor
  // the tail of a longer name can match.
  const std::string key = std::string("\r\n") + name + ":";
  for (size_t at = 0; (at = head.find("\r\n", at)) != std::string::npos; at += 2) {
    if (::strncasecmp(head.c_str() + at, key.c_str(), key.size()) != 0) continue;
    size_t start = at + key.size();
    const size_t end = head.find("\r\n", start);
    while (start < end && head[start] == ' ') ++start;
    return head.substr(start, end - start);
  }
  return "";
}

}  // namespace

HttpSink::HttpSink(Responder responder, std::atomic<int>* inFlight)
    : m_responder(std::move(responder)), m_inFlight(inFlight) {}

std::vector<HttpSink::Request> HttpSink::Requests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests;
}

void HttpSink::Serve(int fd, int connection) {
  std::string pending;
  char buffer[8192];
  for (;;) {
    size_t headEnd;
    while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
      if (m_acceptor.Stopping() || !ReadableWithin(fd, kWaitMs)) return (void)::close(fd);
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return (void)::close(fd);
      pending.append(buffer, static_cast<size_t>(n));
    }
    // Keeps the line break of the last line: HeaderValue needs it to find a value's end, and the
    // HTTP/1.0 test below needs it when there are no fields.
    const std::string head = pending.substr(0, headEnd + 2);
    const size_t body = static_cast<size_t>(std::atol(HeaderValue(head, "Content-Length").c_str()));
    while (pending.size() < headEnd + 4 + body) {
      if (!ReadableWithin(fd, kWaitMs)) return (void)::close(fd);
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return (void)::close(fd);
      pending.append(buffer, static_cast<size_t>(n));
    }
    pending.erase(0, headEnd + 4 + body);
    Request request;
    const size_t space = head.find(' '), second = head.find(' ', space + 1);
    request.method = head.substr(0, space);
    request.path = head.substr(space + 1, second - space - 1);
    request.connection = connection;
    request.at = std::chrono::steady_clock::now();
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_requests.push_back(request);
    }
    if (m_inFlight != nullptr) {
      const int now = ++*m_inFlight;
      // Raises the maximum without losing a higher one from another thread: with now 3 and most 2,
      // if 4 is stored meanwhile, the failed exchange loads 4 into most and the loop ends.
      for (int most = m_mostInFlight.load(); now > most && !m_mostInFlight.compare_exchange_weak(most, now);) {
      }
    }
    const Answer answer = m_responder ? m_responder(request) : Answer();
    if (answer.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(answer.delayMs));
    // Counted down before the reply goes out, or a client that sends its next request on receiving
    // it could be counted twice.
    if (m_inFlight != nullptr) --*m_inFlight;
    const bool close = ::strcasecmp(HeaderValue(head, "Connection").c_str(), "close") == 0 ||
                       head.find(" HTTP/1.0\r\n") != std::string::npos;
    const std::string reply = "HTTP/1.1 " + std::to_string(answer.status) + " Sink\r\nContent-Length: 2\r\n" +
                              answer.headers + (close ? "Connection: close\r\n" : "") + "\r\nok";
    (void)::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    if (close) return (void)::close(fd);
  }
}

}  // namespace orvtest

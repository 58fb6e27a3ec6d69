// Reads the CRLF lines of the MSN protocol, and the payloads that some lines announce,
// from one connection. Bytes that arrive behind a line (a server often sends two lines in
// one segment) stay buffered for the next read, so the dispatch server, the notification
// server and the switchboard are each read through their own reader. Every read ends by
// the deadline it is given, however slowly the peer sends.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

class OrvSocket;

namespace msn {

class LineReader {
 public:
  enum Result { kOk = 0, kFailed, kTimedOut };
  using Clock = std::chrono::steady_clock;

  // A line is at most this many bytes with its line end; a longer one is a failure.
  static constexpr size_t kMaxLine = 8095;

  // Forgets buffered bytes and reads from socket (not owned) from now on.
  void attach(OrvSocket* socket);

  // One line without its "\r\n" (a lone "\n" ends a line too).
  Result readLine(std::string& line, Clock::time_point deadline);
  // Exactly length bytes.
  Result readExact(size_t length, std::string& out, Clock::time_point deadline);

 private:
  Result fill(Clock::time_point deadline);

  OrvSocket* m_socket = nullptr;
  std::string m_pending;
};

}  // namespace msn

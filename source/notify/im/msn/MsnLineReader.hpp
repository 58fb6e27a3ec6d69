// Reads the CRLF lines of the MSN protocol, and the payloads that some lines announce,
// from one connection, through the library's line-dialogue engine (LineDialogue over the
// socket). Bytes that arrive behind a line (a server often sends two lines in one
// segment) stay buffered for the next read, so the dispatch server, the notification
// server and the switchboard are each read through their own reader. Every read ends by
// the deadline it is given (an unset one fails at once), however slowly the peer sends.
#pragma once

#include <cstddef>
#include <string>

#include "source/util/net/Deadline.hpp"
#include "source/util/net/LineDialogue.hpp"
#include "source/util/net/SocketLineStream.hpp"

class OrvSocket;

namespace msn {

class LineReader {
 public:
  enum Result { kOk = 0, kFailed, kTimedOut };
  // A line is at most this many bytes with its line end; a longer one is a failure.
  static constexpr size_t kMaxLine = 8095;
  // A payload (readExact) is at most this many bytes.
  static constexpr size_t kMaxPayload = 64 * 1024;

  // Forgets buffered bytes and reads from socket (not owned) from now on.
  void attach(OrvSocket* socket);

  // One line without its "\r\n" (a lone "\n" ends a line too).
  Result readLine(std::string& line, const Deadline& deadline);
  // Exactly length bytes.
  Result readExact(size_t length, std::string& out, const Deadline& deadline);

 private:
  static Result From(LineDialogue::Status status);

  SocketLineStream m_stream;
  LineDialogue m_dialogue{&m_stream, LineDialogue::Trace(), LineDialogue::Limits{kMaxLine, kMaxPayload}};
};

}  // namespace msn

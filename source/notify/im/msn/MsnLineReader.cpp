// MSN lines and payloads through LineDialogue.
#include "source/notify/im/msn/MsnLineReader.hpp"

namespace msn {

void LineReader::attach(OrvSocket* socket) {
  m_stream.Attach(socket);
  m_dialogue.Attach(&m_stream);  // forgets what was buffered from the last connection
}

LineReader::Result LineReader::From(LineDialogue::Status status) {
  switch (status) {
    case LineDialogue::kOk:
      return kOk;
    case LineDialogue::kTimedOut:
      return kTimedOut;
    default:
      return kFailed;  // closed, reset or overlong
  }
}

LineReader::Result LineReader::readLine(std::string& line, const Deadline& deadline) {
  if (!deadline.IsSet() || deadline.Expired()) return kTimedOut;
  return From(m_dialogue.ReadLine(&line, deadline));
}

LineReader::Result LineReader::readExact(size_t length, std::string& out, const Deadline& deadline) {
  if (!deadline.IsSet() || deadline.Expired()) return kTimedOut;
  return From(m_dialogue.ReadExact(length, &out, deadline));
}

}  // namespace msn

// LineDialogue: commands out, replies in, each wait within the call's deadline.
#include "source/util/net/LineDialogue.hpp"

#include <algorithm>

#include "frame/DebugTrace.hpp"

namespace {

constexpr size_t kReadChunk = 8192;

// Each byte of a CR LF pair is an end of its own in kCrLfNul mode; ReadLine skips the LF left over
// as a leading line end.
bool EndsLine(char c, LineDialogue::LineEnd mode) {
  return c == '\n' || (mode == LineDialogue::kCrLfNul && (c == '\r' || c == '\0'));
}

}  // namespace

void LineDialogue::Attach(LineStream* stream) {
  m_stream = stream;
  m_pending.clear();
}

LineDialogue::Status LineDialogue::FromStream(LineStream::Status status) {
  switch (status) {
    case LineStream::kOk: return kOk;
    case LineStream::kClosed: return kClosed;
    case LineStream::kTimedOut: return kTimedOut;
    default: return kFailed;
  }
}

// The mask has a fixed length, so the trace does not show how long the hidden part is.
std::string LineDialogue::Masked(const std::string& line, size_t keep) {
  return line.substr(0, std::min(keep, line.size())) + "****\r\n";
}

LineDialogue::Status LineDialogue::Send(const std::string& text, const Deadline& deadline, const char* shownAs,
                                        bool more) {
  if (DebugTraceLevel() >= ORV_TRACE_INFO) {
    std::string shown = shownAs != nullptr ? shownAs : text;
    // One line end comes off because the trace format adds its own. This works on a copy; the
    // bytes sent are unchanged.
    if (!shown.empty() && shown.back() == '\n') shown.pop_back();
    if (!shown.empty() && shown.back() == '\r') shown.pop_back();
    DebugTrace(ORV_TRACE_INFO, m_trace.sendLabel, "%s%s\n", m_trace.sendPrefix, shown.c_str());
  }
  if (m_stream == nullptr) return kFailed;
  return FromStream(m_stream->Write(text.data(), text.size(), more, deadline));
}

LineDialogue::Status LineDialogue::SendData(const char* data, size_t length, bool more, const Deadline& deadline,
                                            bool traceIt) {
  if (traceIt && DebugTraceLevel() >= ORV_TRACE_INFO)
    DebugTrace(ORV_TRACE_INFO, m_trace.sendLabel, "%s%s\n", m_trace.sendPrefix, std::string(data, length).c_str());
  if (m_stream == nullptr) return kFailed;
  return FromStream(m_stream->Write(data, length, more, deadline));
}

LineDialogue::Status LineDialogue::Fill(const Deadline& deadline) {
  if (m_stream == nullptr) return kFailed;
  char chunk[kReadChunk];
  size_t got = 0;
  Status status = FromStream(m_stream->Read(chunk, sizeof chunk, &got, deadline));
  if (status == kOk) m_pending.append(chunk, got);
  return status;
}

LineDialogue::Status LineDialogue::ReadLine(std::string* line, const Deadline& deadline) {
  // Everything before this offset is known to hold no line end, so a line that arrives in many
  // pieces is not scanned from its start after each Fill.
  size_t searched = 0;
  for (;;) {
    if (m_lineEnd == kCrLfNul) {
      // Line ends before the first character are skipped.
      size_t start = 0;
      while (start < m_pending.size() && EndsLine(m_pending[start], m_lineEnd)) ++start;
      if (start > 0) {
        m_pending.erase(0, start);
        searched = 0;
      }
    }
    size_t end = searched;
    while (end < m_pending.size() && !EndsLine(m_pending[end], m_lineEnd)) ++end;
    // maxLine counts the line end, so 8192 leaves 8191 characters.
    const size_t longest = m_limits.maxLine > 0 ? m_limits.maxLine - 1 : 0;  // characters
    // The cut consumes just the characters it returns. With maxLine 5, "abcdefg" and LF give
    // "abcd" now and "efg" on the next call.
    if (m_limits.cutLongLines && end > longest) return TakeLine(longest, longest, line);
    if (end < m_pending.size()) {
      if (end + 1 > m_limits.maxLine) return kTooLong;
      // For "250 OK" with CR LF the LF is at 7: the line is 6 characters long and 8 bytes leave
      // the buffer. The limit above counts the CR too.
      size_t length = m_lineEnd == kLf && end > 0 && m_pending[end - 1] == '\r' ? end - 1 : end;
      return TakeLine(length, end + 1, line);
    }
    // A full-length line is returned without waiting for its line end, which may be long in
    // coming. In kCrLfNul mode that end is skipped by the next call.
    if (m_limits.cutLongLines && end == longest) return TakeLine(longest, longest, line);
    // With maxLine bytes and no line end among them the line cannot fit any more, so a peer that
    // never ends its line cannot make the buffer grow without limit.
    if (m_pending.size() >= m_limits.maxLine) return kTooLong;
    searched = m_pending.size();
    // kOk is 0, so only a failure enters the branch. The partial line stays in m_pending, and a
    // later call can go on with it.
    if (Status status = Fill(deadline)) return status;
  }
}

LineDialogue::Status LineDialogue::TakeLine(size_t length, size_t consumed, std::string* line) {
  line->assign(m_pending, 0, length);
  m_pending.erase(0, consumed);
  if (m_trace.eachLine != nullptr && DebugTraceLevel() >= ORV_TRACE_INFO) m_trace.eachLine(m_trace.receiveLabel, *line);
  return kOk;
}

void LineDialogue::TraceReply(const std::string& reply) const {
  if (m_trace.eachLine != nullptr) return;  // each line went to the log as it came
  if (DebugTraceLevel() < ORV_TRACE_INFO || reply.size() < 2) return;
  DebugTrace(ORV_TRACE_INFO, m_trace.receiveLabel, "%s\n", reply.substr(0, reply.size() - 2).c_str());
}

LineDialogue::Status LineDialogue::ReadReply(std::string* reply, ReplyEnd isLast, const Deadline& deadline) {
  reply->clear();
  std::string line;
  for (;;) {
    if (Status status = ReadLine(&line, deadline)) {
      if (!reply->empty()) TraceReply(*reply);  // what did arrive shows in the trace
      return status;
    }
    // The 2 is the CR LF appended below, whatever ended the line on the wire. The line that breaks
    // the limit has already left the buffer, and *reply keeps the lines before it.
    if (reply->size() + line.size() + 2 > m_limits.maxReply) return kTooLong;
    reply->append(line).append("\r\n");
    // Without an isLast function the reply is a single line.
    if (isLast == nullptr || isLast(line)) break;
  }
  TraceReply(*reply);
  return kOk;
}

LineDialogue::Status LineDialogue::ReadExact(size_t length, std::string* out, const Deadline& deadline) {
  // Checked before any read, so a length announced by the peer cannot make the buffer grow past
  // maxReply.
  if (length > m_limits.maxReply) return kTooLong;
  // Payload bytes that came in the same segment as the announcing line are already in m_pending
  // and count first; bytes beyond length stay for the next read.
  while (m_pending.size() < length)
    if (Status status = Fill(deadline)) return status;
  out->assign(m_pending, 0, length);
  m_pending.erase(0, length);
  return kOk;
}

LineDialogue::Status LineDialogue::Exchange(const std::string& command, std::string* reply, ReplyEnd isLast,
                                            const Deadline& deadline, const char* shownAs) {
  // When the send fails *reply keeps its old content, since ReadReply is what clears it.
  if (Status status = Send(command, deadline, shownAs)) return status;
  return ReadReply(reply, isLast, deadline);
}

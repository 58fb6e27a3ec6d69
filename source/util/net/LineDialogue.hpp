// LineDialogue: the engine of the line protocols (SMTP of RFC 5321, the MSN protocol, the
// Hayes modem's AT commands): send a command, read a reply of one or more lines, each wait
// cut to the call's Deadline. Bytes that arrive behind a reply stay buffered for the next
// read (pipelined replies, two lines in one segment) until DiscardPending drops them (a
// STARTTLS upgrade must never read what came in the clear as if it came inside TLS).
// Both sides go to the trace log at the progress level; a line that carries a secret is
// traced in the masked form its sender gives. One object per connection, one thread.
//
//   reply = *( line-that-continues ) last-line      (the caller's ReplyEnd decides)
//   line  = *byte ( LF / CR LF )                    (or, kCrLfNul: CR, LF or NUL; empty lines skipped)
#pragma once

#include <cstddef>
#include <string>

#include "source/util/net/Deadline.hpp"
#include "source/util/net/LineStream.hpp"

class LineDialogue {
 public:
  enum Status { kOk = 0, kClosed, kTimedOut, kFailed, kTooLong };
  enum LineEnd {
    kLf,        // LF ends a line; a CR before it is dropped
    kCrLfNul,   // CR, LF or NUL ends a line; empty lines are skipped (modem result lines)
  };
  // Where each side goes in the trace log: "ORVNotify(sendLabel):" sendPrefix, the line;
  // "ORVNotify(receiveLabel):" the reply without its last line end, or, with eachLine,
  // every line as it is read, in the form eachLine writes (a protocol whose log shows
  // lines rather than replies).
  struct Trace {
    const char* sendLabel = "LineDialogue::Send";
    const char* sendPrefix = "";
    const char* receiveLabel = "LineDialogue::Receive";
    void (*eachLine)(const char* receiveLabel, const std::string& line) = nullptr;
  };
  struct Limits {
    size_t maxLine = 8192;    // one line with its line end
    size_t maxReply = 65536;  // a whole reply, every line with its line end
    // A line longer than maxLine - 1 characters ends there, the rest being the next line
    // (a reader with a fixed line buffer, as a modem's result lines are read), instead
    // of being kTooLong.
    bool cutLongLines = false;
  };
  // Whether a line (without its line end) is the last of its reply.
  using ReplyEnd = bool (*)(const std::string& line);

  LineDialogue(LineStream* stream, Trace trace, Limits limits, LineEnd lineEnd = kLf)
      : m_stream(stream), m_trace(trace), m_limits(limits), m_lineEnd(lineEnd) {}

  // Reads from another stream from now on (not owned); buffered bytes are dropped.
  void Attach(LineStream* stream);
  void DiscardPending() { m_pending.clear(); }
  bool HasPending() const { return !m_pending.empty(); }

  // Sends text as it is (the caller ends its lines). shownAs: the trace's copy, for a
  // line with a secret in it; null traces text itself. more: see LineStream::Write.
  Status Send(const std::string& text, const Deadline& deadline, const char* shownAs = nullptr, bool more = false);
  // Message data: sent like Send, traced in full only when traceIt (bulk data is not
  // dialogue).
  Status SendData(const char* data, size_t length, bool more, const Deadline& deadline, bool traceIt);

  // One line without its line end.
  Status ReadLine(std::string* line, const Deadline& deadline);
  // Lines up to the one that isLast accepts, each with "\r\n" after it, into *reply.
  Status ReadReply(std::string* reply, ReplyEnd isLast, const Deadline& deadline);
  // Exactly length bytes (a payload that a line announced).
  Status ReadExact(size_t length, std::string* out, const Deadline& deadline);
  // Send, then ReadReply.
  Status Exchange(const std::string& command, std::string* reply, ReplyEnd isLast, const Deadline& deadline,
                  const char* shownAs = nullptr);

  // The caller's trace of one sent line with everything after its first skip bytes
  // replaced by "****" ("AUTH PLAIN ****").
  static std::string Masked(const std::string& line, size_t keep);

 private:
  Status Fill(const Deadline& deadline);
  Status TakeLine(size_t length, size_t consumed, std::string* line);
  static Status FromStream(LineStream::Status status);
  void TraceReply(const std::string& reply) const;

  LineStream* m_stream;
  Trace m_trace;
  Limits m_limits;
  LineEnd m_lineEnd;
  std::string m_pending;
};

// LineDialogue: replies of one or more lines however the bytes are cut, what stays
// buffered behind a reply, the caps, the stream's failures, and the trace of both sides
// with a secret masked. Over a scripted in-memory stream; SocketLineStream over a real
// loopback socket with a silent peer for the deadline.
#include "source/util/net/LineDialogue.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "frame/DebugTrace.hpp"
#include "source/util/net/OrvSocket.hpp"
#include "source/util/net/SocketLineStream.hpp"
#include "source/util/net/SocketRef.hpp"
#include "tools/peers/ScriptedServer.hpp"
#include "support/TraceCapture.hpp"

namespace {

// Hands out its chunks one per Read, then the final status; keeps what was written.
class ScriptedStream : public LineStream {
 public:
  // One element stands for one arrival from the network, so a test chooses where the bytes are
  // cut.
  std::deque<std::string> chunks;
  // Given by every Read once the chunks are used up; a case sets it to pick how the stream fails.
  Status end = kClosed;
  std::string written;
  // Accepts everything at once and ignores the deadline, so only the reading side can fail.
  Status Write(const char* data, size_t length, bool, const Deadline&) override {
    written.append(data, length);
    return kOk;
  }
  // Never joins two chunks in one call. A chunk larger than the buffer is handed out in parts, and
  // its rest stays at the front for the next Read.
  Status Read(char* buffer, size_t capacity, size_t* got, const Deadline&) override {
    *got = 0;
    // The count is already zero here, so a final status never comes with bytes.
    if (chunks.empty()) return end;
    std::string& front = chunks.front();
    *got = std::min(capacity, front.size());
    front.copy(buffer, *got);
    front.erase(0, *got);
    if (front.empty()) chunks.pop_front();
    return kOk;
  }
};

// A hyphen in the fourth place means more lines follow: "250-SIZE" continues, "250 SIZE" ends the
// reply. A line of three characters or fewer has no fourth place to look at and counts as the
// last.
bool SmtpLast(const std::string& line) { return !(line.size() > 3 && line[3] == '-'); }

// Caps small enough to exceed with short test strings.
LineDialogue::Limits SmallLimits() {
  LineDialogue::Limits limits;
  limits.maxLine = 64;
  limits.maxReply = 128;
  return limits;
}

TEST(LineDialogueTest, MultiLineReplyWhateverTheCuts) {
  // The AUTH line ends in a bare LF on purpose; the reply must come back with CR LF after each
  // line.
  const std::string wire = "250-mail.example.org hi\r\n250-AUTH PLAIN\n250 SIZE\r\n221 next\r\n";
  // From single bytes up to all but the last byte at once, so the cuts also fall between CR and LF
  // and inside the reply code.
  for (size_t cut = 1; cut < wire.size(); ++cut) {
    ScriptedStream stream;
    for (size_t at = 0; at < wire.size(); at += cut) stream.chunks.push_back(wire.substr(at, cut));
    LineDialogue dialogue(&stream, {}, {});
    std::string reply;
    ASSERT_EQ(dialogue.ReadReply(&reply, SmtpLast, Deadline::In(1000)), LineDialogue::kOk) << cut;
    EXPECT_EQ(reply, "250-mail.example.org hi\r\n250-AUTH PLAIN\r\n250 SIZE\r\n") << cut;
    // The reply behind it stays for the next read (pipelining).
    ASSERT_EQ(dialogue.ReadReply(&reply, SmtpLast, Deadline::In(1000)), LineDialogue::kOk) << cut;
    EXPECT_EQ(reply, "221 next\r\n");
  }
}

TEST(LineDialogueTest, DiscardPendingDropsWhatCameBehind) {
  ScriptedStream stream;
  // Both lines of the first chunk are read together, so the second is already buffered when the
  // first reply is returned. The discard drops only that buffer; the next chunk is still in the
  // stream and must be read normally.
  stream.chunks = {"220 go ahead\r\n250 injected\r\n", "250 real\r\n"};
  LineDialogue dialogue(&stream, {}, {});
  std::string reply;
  ASSERT_EQ(dialogue.ReadReply(&reply, SmtpLast, Deadline::In(1000)), LineDialogue::kOk);
  EXPECT_TRUE(dialogue.HasPending());
  dialogue.DiscardPending();
  ASSERT_EQ(dialogue.ReadReply(&reply, SmtpLast, Deadline::In(1000)), LineDialogue::kOk);
  EXPECT_EQ(reply, "250 real\r\n");
}

TEST(LineDialogueTest, FailuresAndCaps) {
  // Most rows end with a closed stream, so kTooLong there can only come from a cap. A line of 64
  // characters already fails without its end, because the cap of 64 counts the line end too. In
  // the last row each line takes 56 bytes, below the line cap, but three make 168 and pass the
  // reply cap of 128.
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    LineStream::Status end;
    LineDialogue::Status want;
  };
  const Case cases[] = {
      {"closed before a line", {}, LineStream::kClosed, LineDialogue::kClosed},
      {"closed inside a reply", {"250-one\r\n250-tw"}, LineStream::kClosed, LineDialogue::kClosed},
      {"silent inside a reply", {"250-one\r\n"}, LineStream::kTimedOut, LineDialogue::kTimedOut},
      {"reset", {"25"}, LineStream::kFailed, LineDialogue::kFailed},
      {"line over the cap", {std::string(70, 'x') + "\r\n"}, LineStream::kClosed, LineDialogue::kTooLong},
      {"line without end over the cap", {std::string(64, 'x')}, LineStream::kClosed, LineDialogue::kTooLong},
      {"reply over the cap", {"250-" + std::string(50, 'a') + "\r\n250-" + std::string(50, 'b') + "\r\n250-" +
                              std::string(50, 'c') + "\r\n"},
       LineStream::kClosed, LineDialogue::kTooLong},
  };
  for (const Case& c : cases) {
    ScriptedStream stream;
    stream.chunks.assign(c.chunks.begin(), c.chunks.end());
    stream.end = c.end;
    LineDialogue dialogue(&stream, {}, SmallLimits());
    std::string reply;
    EXPECT_EQ(dialogue.ReadReply(&reply, SmtpLast, Deadline::In(1000)), c.want) << c.name;
  }
}

TEST(LineDialogueTest, ModemLinesEndAtCrLfOrNulAndSkipEmptyOnes) {
  ScriptedStream stream;
  using namespace std::string_literals;
  // The s suffix keeps the NUL inside the string; a plain literal would stop there and lose the
  // CONNECT line. The first chunk ends in a CR and the next begins with another line end, which
  // must not yield an empty line.
  stream.chunks = {"\r\nAT\r"s, "\r\nOK\r\n\0CONNECT 1200\r\n"s};
  LineDialogue dialogue(&stream, {}, {}, LineDialogue::kCrLfNul);
  std::vector<std::string> lines;
  std::string line;
  while (dialogue.ReadLine(&line, Deadline::In(1000)) == LineDialogue::kOk) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"AT", "OK", "CONNECT 1200"}));
}

// A reader with a fixed line buffer: a longer line is cut into lines of the buffer's
// length, whether its end has arrived or not; each line is traced as it comes.
TEST(LineDialogueTest, CutLongLinesAndEachLineTraced) {
  // Must exist before the dialogue runs, since it collects the trace lines compared at the end.
  orvtest::TraceCapture trace;
  ScriptedStream stream;
  // The eight letters of the first chunk have no line end yet and still give ABCD and EFGH; IJ is
  // what remains when the next chunk arrives. The later ABCD fits exactly with its end and must
  // not be cut or leave an empty line behind.
  stream.chunks = {"\r\nABCDEFGH", "IJ\r\nABCD\r\nOK\r\n"};
  LineDialogue::Trace names;
  names.receiveLabel = "Test::Line";
  // With this hook set the caller formats the trace itself, one call for each line including the
  // cut pieces.
  names.eachLine = [](const char* label, const std::string& line) {
    DebugTrace(ORV_TRACE_INFO, label, "[%s]\n", line.c_str());
  };
  LineDialogue::Limits limits;
  limits.maxLine = 5;  // four characters and the line end
  limits.cutLongLines = true;
  LineDialogue dialogue(&stream, names, limits, LineDialogue::kCrLfNul);
  std::string reply;
  // The test for the last line sees the pieces after cutting, so a final line longer than four
  // characters would never be recognized whole.
  ASSERT_EQ(dialogue.ReadReply(&reply, [](const std::string& line) { return line == "OK"; }, Deadline::In(1000)),
            LineDialogue::kOk);
  EXPECT_EQ(reply, "ABCD\r\nEFGH\r\nIJ\r\nABCD\r\nOK\r\n");
  EXPECT_EQ(trace.Text(), "ORVNotify(Test::Line):[ABCD]\nORVNotify(Test::Line):[EFGH]\nORVNotify(Test::Line):[IJ]\n"
                          "ORVNotify(Test::Line):[ABCD]\nORVNotify(Test::Line):[OK]\n");
}

TEST(LineDialogueTest, ReadExactTakesBufferedBytesFirst) {
  ScriptedStream stream;
  // The payload of 7 bytes is spread over all three chunks: "hel" is buffered behind the command
  // line, "lo!" is the second chunk, and one "!" comes from the third. The rest of the third must
  // stay for the next ReadLine.
  stream.chunks = {"MSG a b 7\r\nhel", "lo!", "!REST\r\n"};
  LineDialogue dialogue(&stream, {}, {});
  std::string line, payload;
  ASSERT_EQ(dialogue.ReadLine(&line, Deadline::In(1000)), LineDialogue::kOk);
  EXPECT_EQ(line, "MSG a b 7");
  ASSERT_EQ(dialogue.ReadExact(7, &payload, Deadline::In(1000)), LineDialogue::kOk);
  EXPECT_EQ(payload, "hello!!");
  ASSERT_EQ(dialogue.ReadLine(&line, Deadline::In(1000)), LineDialogue::kOk);
  EXPECT_EQ(line, "REST");
}

TEST(LineDialogueTest, TraceShowsBothSidesWithTheSecretMasked) {
  orvtest::TraceCapture trace;
  ScriptedStream stream;
  stream.chunks = {"235 2.7.0 ok\r\n"};
  LineDialogue::Trace names;
  names.sendLabel = "Test::Send";
  names.sendPrefix = "STREAM=\n";
  names.receiveLabel = "Test::Receive";
  LineDialogue dialogue(&stream, names, {});
  // The first 11 characters, "AUTH PLAIN " with its space, stay readable in the trace; Masked
  // replaces what follows. The masked copy is a temporary that lives until the Exchange call is
  // done.
  const std::string command = "AUTH PLAIN AHVzZXIAc2VjcmV0\r\n";
  std::string reply;
  ASSERT_EQ(dialogue.Exchange(command, &reply, SmtpLast, Deadline::In(1000),
                              LineDialogue::Masked(command, 11).c_str()),
            LineDialogue::kOk);
  EXPECT_EQ(stream.written, command);  // the wire has the secret ...
  const std::string text = trace.Text();
  EXPECT_NE(text.find("ORVNotify(Test::Send):STREAM=\nAUTH PLAIN ****\n"), std::string::npos) << text;
  EXPECT_NE(text.find("ORVNotify(Test::Receive):235 2.7.0 ok\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("AHVzZXIAc2VjcmV0"), std::string::npos);  // ... the trace does not
}

// A peer that greets and then says nothing: the read ends by the deadline, not later.
TEST(SocketLineStreamTest, SilentPeerEndsByTheDeadline) {
  orvtest::ScriptedServer server;
  // The pause is longer than the 300 ms deadline below, so the read must time out before the peer
  // closes.
  server.Send("220 hello\r\n").Pause(1000).Close();
  server.Start();
  SocketRef socket(OrvSocket::CreateInstance(OrvSocket::KIND_PLAIN, nullptr, 0, nullptr, nullptr));
  // The order is fixed: the address lookup yields the family that create needs, and connect needs
  // the created socket.
  ASSERT_TRUE(socket->PrepareAddressInfo("127.0.0.1", server.Port()));
  ASSERT_TRUE(socket->create(socket->preparedFamily(), 0, OrvSocket::TYPE_STREAM, nullptr));
  ASSERT_TRUE(socket->connect("127.0.0.1", server.Port(), 2000));
  SocketLineStream stream(socket.get());
  LineDialogue dialogue(&stream, {}, {});
  std::string reply;
  ASSERT_EQ(dialogue.ReadReply(&reply, SmtpLast, Deadline::In(2000)), LineDialogue::kOk);
  EXPECT_EQ(reply, "220 hello\r\n");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(dialogue.Exchange("EHLO x\r\n", &reply, SmtpLast, Deadline::In(300)), LineDialogue::kTimedOut);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  // The lower bound shows that the read really waited, with some slack for timer rounding; the
  // upper one leaves room for a slow machine.
  EXPECT_GE(ms.count(), 250);
  EXPECT_LT(ms.count(), 1500);
  socket->close();
  server.Join();
}

}  // namespace

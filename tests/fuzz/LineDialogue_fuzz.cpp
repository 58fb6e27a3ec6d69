// Fuzz target: what a peer sends through the line-dialogue engine, in pieces whose sizes
// the first bytes choose: replies of SMTP's shape, lines of the modem's, and a payload
// of a length the peer names (MSN), all under small caps so that the limits are met; a
// line is never longer than its cap, and one cut at the cap is never too long.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "source/util/net/LineDialogue.hpp"

namespace {

class PiecesStream : public LineStream {
 public:
  PiecesStream(const uint8_t* data, size_t size, size_t piece) : m_data(data), m_size(size), m_piece(piece) {}
  Status Write(const char*, size_t, bool, const Deadline&) override { return kOk; }
  Status Read(char* buffer, size_t capacity, size_t* got, const Deadline&) override {
    *got = std::min({capacity, m_piece, m_size - m_at});
    if (*got == 0) return kClosed;
    std::copy(m_data + m_at, m_data + m_at + *got, buffer);
    m_at += *got;
    return kOk;
  }

 private:
  const uint8_t* m_data;
  size_t m_size, m_piece, m_at = 0;
};

bool SmtpLast(const std::string& line) { return !(line.size() > 3 && line[3] == '-'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  LineDialogue::Limits limits;
  limits.maxLine = 64 + data[0];
  limits.maxReply = 256;
  limits.cutLongLines = (data[0] & 2) != 0;  // the modem's fixed line buffer
  PiecesStream stream(data + 2, size - 2, 1 + data[1] % 16);
  LineDialogue dialogue(&stream, {}, limits, (data[0] & 1) ? LineDialogue::kCrLfNul : LineDialogue::kLf);
  const Deadline deadline = Deadline::In(1000);
  std::string text;
  for (int round = 0; round < 64; ++round) {
    LineDialogue::Status status;
    switch (round % 3) {
      case 0: status = dialogue.ReadReply(&text, SmtpLast, deadline); break;
      case 1: status = dialogue.ReadLine(&text, deadline); break;
      default: status = dialogue.ReadExact(text.size() % 32, &text, deadline); break;
    }
    if (status != LineDialogue::kOk && status != LineDialogue::kTooLong) break;
    if (round % 3 == 1 && status == LineDialogue::kOk && text.size() >= limits.maxLine) __builtin_trap();
    if (limits.cutLongLines && round % 3 == 1 && status == LineDialogue::kTooLong) __builtin_trap();
    if (status == LineDialogue::kTooLong) dialogue.DiscardPending();
  }
  return 0;
}

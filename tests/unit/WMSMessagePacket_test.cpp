// The session request and SMB message packets byte for byte, and the reply checks,
// with replies as smbd sends them and as a peer that keeps message group ids does.
#include "source/notify/wms/WMSMessagePacket.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using wms::CWMSMessagePacket;

// Upper case with single spaces, the form in which the expected packets are written below.
std::string Hex(const uint8_t* p, int n) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i) out += ' ';
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

// There is no space at either end, so callers add their own. The usual 27 is what remains of the
// 32-byte SMB header after its 4-byte mark and the command.
std::string Zeros(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += i ? " 00" : "00";
  return out;
}

// With fewer than four bytes the answer is 4, so a reader fetches the header first. After that it
// is 4 plus the declared length, high byte first, however much has arrived: 0x25 gives 41 although
// only five bytes are there.
TEST(WMSMessagePacket, SessionPacketSizeIsTheHeaderAndWhatItDeclares) {
  struct Row {
    std::vector<uint8_t> received;
    size_t size;
  } rows[] = {
      {{}, 4},
      {{0x00, 0x00, 0x01}, 4},
      {{0x82, 0x00, 0x00, 0x00}, 4},
      {{0x00, 0x00, 0x00, 0x25, 0xFF}, 41},
      {{0x00, 0x00, 0x12, 0x34}, 4 + 0x1234},
  };
  for (const Row& row : rows)
    EXPECT_EQ(wms::SessionPacketSize(row.received.data(), row.received.size()), row.size)
        << row.received.size();
}

TEST(WMSMessagePacket, SingleBlockExample) {
  CWMSMessagePacket packet;
  uint8_t out[4096];
  int n = packet.Format_SingleMessagePacket(out, sizeof out, "admin", "pc1", "Hi", 2);
  // 4 bytes of session header, 32 of SMB header, 1 of word count, 2 of byte count and 17 of data:
  // 7 for the sender, 5 for the receiver and 5 for the text block.
  ASSERT_EQ(n, 56);
  // The names are sent in upper case and the text as given. The session length has its high byte
  // first, while the SMB counts have their low byte first.
  EXPECT_EQ(Hex(out, n), "00 00 00 34 FF 53 4D 42 D0 " + Zeros(27) +
                             " 00 11 00 04 41 44 4D 49 4E 00 04 50 43 31 00 01 02 00 48 69");
}

TEST(WMSMessagePacket, SessionRequestCallsTheMessengerName) {
  CWMSMessagePacket packet;
  uint8_t out[4096];
  // The 4-byte header is followed by two names of 34 bytes each: a length byte, 32 letters and a
  // zero.
  ASSERT_EQ(packet.Format_SessionRequestPacket(out, sizeof out, "pc1", "admin"), 72);
  // Each name is padded with spaces to 15 characters plus a type byte of 3, then every byte
  // becomes two letters, 'A' plus each half. 'P' is 0x50 and gives "FA", a space gives "CA", and
  // the type byte gives the final "AD".
  std::string expected = std::string("\x81\x00\x00\x44\x20", 5) + "FAEDDBCACACACACACACACACACACACAAD" +
                         std::string("\x00\x20", 2) + "EBEEENEJEOCACACACACACACACACACAAD" + std::string(1, '\0');
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 72), expected);
  // A long sender contributes its first 16 characters; a called name of 16 is refused.
  ASSERT_EQ(packet.Format_SessionRequestPacket(out, sizeof out, "pc1", "abcdefghijklmnopqrstuvwxyz0123"), 72);
  // The sender's letters begin after 4 + 34 + 1 bytes. Here all 16 places hold name characters, A
  // to P, and no type byte is left.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out) + 39, 32), "EBECEDEEEFEGEHEIEJEKELEMENEOEPFA");
  EXPECT_EQ(packet.Format_SessionRequestPacket(out, sizeof out, "ABCDEFGHIJKLMNOP", "admin"), -100);
  EXPECT_EQ(packet.Format_SessionRequestPacket(out, sizeof out, nullptr, "admin"), -100);
  // One byte less than the 72 needed.
  EXPECT_EQ(packet.Format_SessionRequestPacket(out, 71, "pc1", "admin"), -100);
}

TEST(WMSMessagePacket, MultiBlockPacketsCarryTheGroupId) {
  CWMSMessagePacket packet;
  uint8_t out[4096];
  int n = packet.Format_MultiMessageStartPacket(out, sizeof out, "Ops", "Desk-7");
  // The data is 5 bytes for "OPS" and 8 for "DESK-7", each with its leading type byte and closing
  // zero.
  ASSERT_EQ(n, 4 + 35 + 13);
  EXPECT_EQ(Hex(out, n), "00 00 00 30 FF 53 4D 42 D5 " + Zeros(27) +
                             " 00 0D 00 04 4F 50 53 00 04 44 45 53 4B 2D 37 00");
  std::string reply = std::string("\x00\x00\x00\x25\xFF\x53\x4D\x42\xD5", 9) + std::string(27, '\0') +
                      std::string("\x01\x34\x12\x00\x00", 5);
  // The check also stores the group id from the reply. The text and end packets below carry it, so
  // the calls must be made on one object and in this order.
  ASSERT_EQ(packet.CheckResult_MultiMessageStart(reinterpret_cast<const uint8_t*>(reply.data()), reply.size()), 0);
  EXPECT_EQ(packet.GroupId(), 0x1234);

  n = packet.Format_MultiMessageTextPacket(out, sizeof out, "abc", 3);
  // 2 bytes for the group id word, then 6 of data: a type byte, a two-byte length and the three
  // characters.
  ASSERT_EQ(n, 4 + 35 + 2 + 6);
  EXPECT_EQ(Hex(out, n), "00 00 00 2B FF 53 4D 42 D7 " + Zeros(27) + " 01 34 12 06 00 01 03 00 61 62 63");
  n = packet.Format_MultiMessageEndPacket(out, sizeof out);
  ASSERT_EQ(n, 4 + 35 + 2);
  EXPECT_EQ(Hex(out, n), "00 00 00 25 FF 53 4D 42 D6 " + Zeros(27) + " 01 34 12 00 00");
}

TEST(WMSMessagePacket, BuildersRefuseWhatThePacketCannotCarry) {
  CWMSMessagePacket packet;
  uint8_t out[4096];
  std::string text(129, 'x');
  // 128 bytes are the most one block takes. The 9 are 3 for each one-letter name and 3 in front of
  // the text.
  EXPECT_EQ(packet.Format_SingleMessagePacket(out, sizeof out, "a", "b", text.data(), 128), 4 + 35 + 9 + 128);
  EXPECT_EQ(packet.Format_SingleMessagePacket(out, sizeof out, "a", "b", text.data(), 129), -100);
  EXPECT_EQ(packet.Format_SingleMessagePacket(out, sizeof out, "a", "b", text.data(), 0), -100);
  EXPECT_EQ(packet.Format_SingleMessagePacket(out, sizeof out, "", "b", "x", 1), -100);
  EXPECT_EQ(packet.Format_SingleMessagePacket(out, sizeof out, "a", nullptr, "x", 1), -100);
  // The smallest packet with these names needs 49 bytes, so 40 must be refused before anything is
  // written past the end.
  EXPECT_EQ(packet.Format_SingleMessagePacket(out, 40, "a", "b", "x", 1), -100);
  EXPECT_EQ(packet.Format_MultiMessageStartPacket(out, sizeof out, "a", ""), -100);
  EXPECT_EQ(packet.Format_MultiMessageTextPacket(out, sizeof out, text.data(), 129), -100);
  // A text that begins with a zero byte is refused although its length is not 0.
  EXPECT_EQ(packet.Format_MultiMessageTextPacket(out, sizeof out, "\0x", 2), -100);
  EXPECT_EQ(packet.Format_MultiMessageTextPacket(out, sizeof out, "x", 0), -100);
  EXPECT_EQ(packet.Format_MultiMessageTextPacket(nullptr, 4096, "x", 1), -100);
}

// A reply: session type, flags, then an SMB header with the command, error class and
// code, word count, words and byte count.
std::vector<uint8_t> SmbReply(uint8_t command, uint8_t errorClass = 0, std::vector<uint16_t> words = {},
                              uint16_t byteCount = 0) {
  // The code after the error class is 2 even when the class is 0. Those replies still count as
  // taken, so the class alone decides whether a reply is an error.
  std::vector<uint8_t> r = {0, 0, 0, 0, 0xFF, 'S', 'M', 'B', command, errorClass, 0, 0x02, 0x00};
  r.resize(4 + 32, 0);
  r[4 + 9] = 0x80;  // flags: a reply
  r.push_back(static_cast<uint8_t>(words.size()));
  for (uint16_t w : words) {
    r.push_back(static_cast<uint8_t>(w));
    r.push_back(static_cast<uint8_t>(w >> 8));
  }
  r.push_back(static_cast<uint8_t>(byteCount));
  r.push_back(static_cast<uint8_t>(byteCount >> 8));
  // Only the low length byte is set, which is enough for the short replies built here: 35 bytes
  // plus 2 for each word.
  r[3] = static_cast<uint8_t>(r.size() - 4);
  return r;
}

struct ReplyCase {
  const char* what;
  uint8_t command;
  std::vector<uint8_t> reply;
  int rc;
};

// The command selects the check and is independent of the command inside the reply, so a test can
// hand a check the answer to another request.
int Check(CWMSMessagePacket& packet, uint8_t command, const std::vector<uint8_t>& r) {
  switch (command) {
    case wms::kSmbSendSingleBlock: return packet.CheckResult_SingleMessage(r.data(), r.size());
    case wms::kSmbSendStartMultiBlock: return packet.CheckResult_MultiMessageStart(r.data(), r.size());
    case wms::kSmbSendTextMultiBlock: return packet.CheckResult_MultiMessageText(r.data(), r.size());
    default: return packet.CheckResult_MultiMessageEnd(r.data(), r.size());
  }
}

TEST(WMSMessagePacket, ReplyChecks) {
  auto with = [](std::vector<uint8_t> r, size_t at, uint8_t value) {
    r.at(at) = value;
    return r;
  };
  // The declared length grows with the packet, so the two still agree and only the extra byte
  // itself can be the reason for a refusal.
  auto longer = [](std::vector<uint8_t> r) {
    r.push_back(0);
    r[3]++;
    return r;
  };
  // A malformed or mismatched reply gives -29, and a well-formed one with an error class gives
  // -32. A negative session response and a keep-alive give 0, so 0 alone does not mean that the
  // message was taken.
  const ReplyCase cases[] = {
      {"single block taken", 0xD0, SmbReply(0xD0), 0},
      {"text taken", 0xD7, SmbReply(0xD7), 0},
      {"end taken", 0xD6, SmbReply(0xD6), 0},
      {"start with a group id", 0xD5, SmbReply(0xD5, 0, {7}), 0},
      {"start without words (smbd)", 0xD5, SmbReply(0xD5), 0},
      {"start with two words", 0xD5, SmbReply(0xD5, 0, {7, 8}), -29},
      {"words where none belong", 0xD0, SmbReply(0xD0, 0, {7}), -29},
      {"a byte count", 0xD7, SmbReply(0xD7, 0, {}, 1), -29},
      {"another command", 0xD6, SmbReply(0xD7), -29},
      {"not SMB", 0xD0, with(SmbReply(0xD0), 5, 'X'), -29},
      {"session flags", 0xD0, with(SmbReply(0xD0), 1, 1), -29},
      {"declared length differs", 0xD0, with(SmbReply(0xD0), 3, 34), -29},
      {"one byte more", 0xD0, longer(SmbReply(0xD0)), -29},
      {"error class: refused", 0xD0, SmbReply(0xD0, 0x02), -32},
      {"error class on a start reply", 0xD5, SmbReply(0xD5, 0x01), -32},
      {"negative session response", 0xD0, {0x83, 0, 0, 1, 0x8F}, 0},
      {"negative session response without its code", 0xD0, {0x83, 0, 0, 1}, -29},
      {"keep-alive", 0xD7, {0x85, 0, 0, 0}, 0},
      {"three bytes", 0xD0, {0, 0, 0}, -29},
  };
  for (const ReplyCase& c : cases) {
    // A new packet for each case, so no group id or error is carried over from the one before.
    CWMSMessagePacket packet;
    EXPECT_EQ(Check(packet, c.command, c.reply), c.rc) << c.what;
  }
  CWMSMessagePacket packet;
  EXPECT_EQ(packet.CheckResult_SingleMessage(nullptr, 39), -100);
  std::vector<uint8_t> negative = {0x83, 0, 0, 1, 0x8F};
  EXPECT_EQ(packet.CheckResult_SessionRequest(negative.data(), negative.size()), 0);
  // The refusal is visible only here, in the session type and error; the return value above is 0.
  EXPECT_EQ(packet.SessionType(), wms::kNegativeSessionResponse);
  EXPECT_EQ(packet.SessionError(), 0x8F);
  std::vector<uint8_t> refused = SmbReply(0xD0, 0x02);
  // The low byte of the error code, which comes before the high byte.
  refused[4 + 7] = 0x04;
  EXPECT_EQ(packet.CheckResult_SingleMessage(refused.data(), refused.size()), -32);
  // Class and code can be read after the failed check, so the caller can report them.
  EXPECT_EQ(packet.SmbErrorClass(), 0x02);
  EXPECT_EQ(packet.SmbErrorCode(), 0x0004);
}

TEST(WMSMessagePacket, EveryTruncatedReplyIsRefused) {
  // One reply without words (39 bytes) and one with a group id (41 bytes). They are cut at each
  // length from 0 up to one byte short.
  for (uint8_t command : {0xD0, 0xD5}) {
    std::vector<uint8_t> whole = SmbReply(command, 0, command == 0xD5 ? std::vector<uint16_t>{7} : std::vector<uint16_t>{});
    for (size_t n = 0; n < whole.size(); ++n) {
      std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(n));
      CWMSMessagePacket packet;
      EXPECT_NE(Check(packet, command, cut), 0) << n;
    }
  }
}

}  // namespace

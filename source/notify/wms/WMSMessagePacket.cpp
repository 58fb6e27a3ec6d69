// NetBIOS session request (RFC 1002 section 4.3.2) and the SMB message commands of the
// messenger protocol, carried in session messages (RFC 1002 section 4.3.6).
//
//  session packet        SMB message (little-endian fields)
//  0 type                0  0xFF 'S' 'M' 'B'      32 word count    the words
//  1 flags (0)           4  command               .. byte count    the bytes
//  2 length (big-endian) 5  27 zero bytes: error class, error code, flags, ids
//  4 ...                 size = 35 + 2 * word count + byte count
//
//  0xD0 bytes: 04 sender 00 04 receiver 00 01 length(2) text
//  0xD5 bytes: 04 sender 00 04 receiver 00     reply word 0: the message group id
//  0xD7 word: group id; bytes: 01 length(2) block
//  0xD6 word: group id; no bytes
#include "source/notify/wms/WMSMessagePacket.hpp"

#include <cstring>

#include "source/notify/wms/NetBiosName.hpp"
#include "source/notify/wms/WMSLimits.hpp"
#include "source/util/wire/WireReader.hpp"
#include "source/util/wire/WireWriter.hpp"

namespace wms {

namespace {

using wire::WireReader;
using wire::WireWriter;

constexpr uint8_t kSmbTag[4] = {0xFF, 'S', 'M', 'B'};
constexpr uint8_t kBufferFormatString = 0x04;  // a zero-terminated name follows
constexpr uint8_t kBufferFormatData = 0x01;    // a 16-bit length and data follow
constexpr size_t kSmbFixedLength = kSmbHeaderLength + 3;  // header, word count, byte count
constexpr size_t kSmallReply = 4 + kSmbFixedLength;        // 39: no words, no bytes
constexpr size_t kStartReply = kSmallReply + 2;            // 41: one word, the group id

bool Present(const char* text) { return text != nullptr && text[0] != '\0'; }

void PutUpperName(WireWriter& w, const char* name) {
  w.U8(kBufferFormatString);
  for (const char* p = name; *p != '\0'; ++p) w.U8(netbios::AsciiUpper(*p));
  w.U8(0);
}

// Writes one session message around an SMB packet with the given words; the bytes are
// written by the caller's function between the byte count and the end.
template <typename WriteBytes>
int FormatSmb(uint8_t* out, size_t capacity, uint8_t command, const uint16_t* words,
              uint8_t wordCount, WriteBytes writeBytes) {
  if (out == nullptr) return kBadInput;
  WireWriter w(out, capacity);
  w.U8(kSessionMessage);
  w.U8(0);
  w.BE16(0);  // filled in below
  w.Bytes(kSmbTag, sizeof kSmbTag);
  w.U8(command);
  w.Zeros(kSmbHeaderLength - 5);
  w.U8(wordCount);
  for (uint8_t i = 0; i < wordCount; ++i) w.LE16(words[i]);
  size_t byteCountAt = w.Length();
  w.LE16(0);
  writeBytes(w);
  if (!w.Ok()) return kBadInput;
  size_t byteCount = w.Length() - byteCountAt - 2;
  size_t smbLength = w.Length() - 4;
  if (smbLength > 0xFFFF) return kBadInput;
  w.PatchLE16(byteCountAt, static_cast<uint16_t>(byteCount));
  w.PatchBE16(2, static_cast<uint16_t>(smbLength));
  return w.Ok() ? static_cast<int>(w.Length()) : kBadInput;
}

}  // namespace

size_t SessionPacketSize(const uint8_t* received, size_t length) {
  WireReader r(received, length);
  r.Skip(2);  // type, flags
  size_t declared = r.BE16();
  return r.Ok() ? 4 + declared : 4;
}

int CWMSMessagePacket::Format_SessionRequestPacket(uint8_t* out, size_t capacity,
                                                   const char* calledName, const char* callingName) {
  if (out == nullptr || capacity < kSessionRequestLength) return kBadInput;
  uint8_t called[netbios::kEncodedNameLength];
  uint8_t calling[netbios::kEncodedNameLength];
  if (netbios::EncodeNetBiosName(called, calledName, true) != 0) return kBadInput;
  if (netbios::EncodeNetBiosName(calling, callingName, false) != 0) return kBadInput;
  WireWriter w(out, capacity);
  w.U8(kSessionRequest);
  w.U8(0);
  w.BE16(static_cast<uint16_t>(kSessionRequestLength - 4));
  // Each name is one label of 32 bytes (0x20) and the empty root label.
  w.Prefixed8(called, sizeof called);
  w.U8(0);
  w.Prefixed8(calling, sizeof calling);
  w.U8(0);
  return w.Ok() ? static_cast<int>(w.Length()) : kBadInput;
}

// The 4-byte session header of any reply. A negative session response carries its
// error code in byte 4.
int CWMSMessagePacket::CheckSessionHeader(const uint8_t* reply, size_t length) {
  m_sessionType = 0;
  m_sessionError = 0;
  if (reply == nullptr) return kBadInput;
  WireReader r(reply, length);
  uint8_t type = r.U8();
  uint8_t flags = r.U8();
  r.BE16();
  if (!r.Ok() || flags != 0) return kMismatch;
  m_sessionType = type;
  if (type == kNegativeSessionResponse) {
    m_sessionError = r.U8();
    if (!r.Ok()) return kMismatch;
  }
  return 0;
}

int CWMSMessagePacket::CheckResult_SessionRequest(const uint8_t* reply, size_t length) {
  return CheckSessionHeader(reply, length);
}

// A reply of another session type is left to the caller (it reads SessionType()).
int CWMSMessagePacket::CheckSmbReply(const uint8_t* reply, size_t length, uint8_t command,
                                     bool startReply) {
  m_smbErrorClass = 0;
  m_smbErrorCode = 0;
  int rc = CheckSessionHeader(reply, length);
  if (rc != 0 || m_sessionType != kSessionMessage) return rc;
  WireReader r(reply, length);
  r.Skip(2);
  size_t declared = r.BE16();
  const uint8_t* tag = r.Bytes(sizeof kSmbTag);
  uint8_t replyCommand = r.U8();
  uint8_t errorClass = r.U8();
  r.U8();  // reserved
  uint16_t errorCode = r.LE16();
  r.Skip(kSmbHeaderLength - 9);
  uint8_t wordCount = r.U8();
  if (!r.Ok() || declared != length - 4 || std::memcmp(tag, kSmbTag, sizeof kSmbTag) != 0 ||
      replyCommand != command)
    return kMismatch;
  // An error class means the receiver did not take the message, whatever the shape.
  if (errorClass != 0) {
    m_smbErrorClass = errorClass;
    m_smbErrorCode = errorCode;
    return kRefused;
  }
  // The start reply carries the message group id as its one word; a peer that keeps no
  // group ids answers with no words at all, and then any id serves.
  uint16_t groupId = 0;
  if (startReply && wordCount == 1 && length == kStartReply) {
    groupId = r.LE16();
  } else if (wordCount != 0 || length != kSmallReply) {
    return kMismatch;
  }
  if (r.LE16() != 0 || !r.Ok()) return kMismatch;  // byte count
  if (startReply) m_groupId = groupId;
  return 0;
}

int CWMSMessagePacket::Format_SingleMessagePacket(uint8_t* out, size_t capacity, const char* sender,
                                                  const char* receiver, const char* text, size_t length) {
  if (!Present(sender) || !Present(receiver) || text == nullptr || length == 0 || length > kMaxSingleBlock)
    return kBadInput;
  return FormatSmb(out, capacity, kSmbSendSingleBlock, nullptr, 0, [&](WireWriter& w) {
    PutUpperName(w, sender);
    PutUpperName(w, receiver);
    w.U8(kBufferFormatData);
    w.PrefixedLE16(text, length);
  });
}

int CWMSMessagePacket::CheckResult_SingleMessage(const uint8_t* reply, size_t length) {
  return CheckSmbReply(reply, length, kSmbSendSingleBlock, false);
}

int CWMSMessagePacket::Format_MultiMessageStartPacket(uint8_t* out, size_t capacity, const char* sender,
                                                      const char* receiver) {
  if (!Present(sender) || !Present(receiver)) return kBadInput;
  return FormatSmb(out, capacity, kSmbSendStartMultiBlock, nullptr, 0, [&](WireWriter& w) {
    PutUpperName(w, sender);
    PutUpperName(w, receiver);
  });
}

int CWMSMessagePacket::CheckResult_MultiMessageStart(const uint8_t* reply, size_t length) {
  return CheckSmbReply(reply, length, kSmbSendStartMultiBlock, true);
}

int CWMSMessagePacket::Format_MultiMessageTextPacket(uint8_t* out, size_t capacity, const char* block,
                                                     size_t length) {
  if (block == nullptr || length == 0 || length > kMaxTextBlock || block[0] == '\0') return kBadInput;
  return FormatSmb(out, capacity, kSmbSendTextMultiBlock, &m_groupId, 1, [&](WireWriter& w) {
    w.U8(kBufferFormatData);
    w.PrefixedLE16(block, length);
  });
}

int CWMSMessagePacket::CheckResult_MultiMessageText(const uint8_t* reply, size_t length) {
  return CheckSmbReply(reply, length, kSmbSendTextMultiBlock, false);
}

int CWMSMessagePacket::Format_MultiMessageEndPacket(uint8_t* out, size_t capacity) {
  return FormatSmb(out, capacity, kSmbSendEndMultiBlock, &m_groupId, 1, [](WireWriter&) {});
}

int CWMSMessagePacket::CheckResult_MultiMessageEnd(const uint8_t* reply, size_t length) {
  return CheckSmbReply(reply, length, kSmbSendEndMultiBlock, false);
}

}  // namespace wms

// The packets of one messenger-service send: the NetBIOS session request (RFC 1002
// section 4.3.2) and the SMB message commands carried in session messages, Send Single
// Block Message (0xD0) and the multi-block sequence 0xD5 (start), 0xD7 (text), 0xD6
// (end), with the checks of their replies.
//
// Builders write into a caller buffer and return the packet length, or -100 when the
// input cannot be carried. Checkers return 0 when the reply fits, -100 without a buffer,
// -29 when it does not fit, -32 when the SMB reply reports an error class.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wms {

enum : uint8_t {
  kSessionMessage = 0x00,
  kSessionRequest = 0x81,
  kPositiveSessionResponse = 0x82,
  kNegativeSessionResponse = 0x83,
};

enum : uint8_t {
  kSmbSendSingleBlock = 0xD0,
  kSmbSendStartMultiBlock = 0xD5,
  kSmbSendEndMultiBlock = 0xD6,
  kSmbSendTextMultiBlock = 0xD7,
};

constexpr size_t kSessionRequestLength = 72;
constexpr size_t kSmbHeaderLength = 32;

// The size of a whole session packet, its 4 header bytes and the length they declare,
// from the bytes received of it so far; 4 while the header itself is incomplete.
size_t SessionPacketSize(const uint8_t* received, size_t length);

// One send's record: what the replies told (session type and error, the message group
// id of a multi-block message, the SMB error of a refused command).
class CWMSMessagePacket {
 public:
  int Format_SessionRequestPacket(uint8_t* out, size_t capacity, const char* calledName,
                                  const char* callingName);
  int CheckResult_SessionRequest(const uint8_t* reply, size_t length);

  int Format_SingleMessagePacket(uint8_t* out, size_t capacity, const char* sender,
                                 const char* receiver, const char* text, size_t length);
  int CheckResult_SingleMessage(const uint8_t* reply, size_t length);

  int Format_MultiMessageStartPacket(uint8_t* out, size_t capacity, const char* sender,
                                     const char* receiver);
  // Keeps the message group id of the reply (0 when the peer sends none).
  int CheckResult_MultiMessageStart(const uint8_t* reply, size_t length);

  // Refuses an empty block, one longer than 128 bytes, or one whose first byte is 0.
  int Format_MultiMessageTextPacket(uint8_t* out, size_t capacity, const char* block, size_t length);
  int CheckResult_MultiMessageText(const uint8_t* reply, size_t length);

  int Format_MultiMessageEndPacket(uint8_t* out, size_t capacity);
  int CheckResult_MultiMessageEnd(const uint8_t* reply, size_t length);

  uint8_t SessionType() const { return m_sessionType; }   // of the last reply checked
  uint8_t SessionError() const { return m_sessionError; } // of a negative session response
  uint16_t GroupId() const { return m_groupId; }
  uint8_t SmbErrorClass() const { return m_smbErrorClass; }
  uint16_t SmbErrorCode() const { return m_smbErrorCode; }

 private:
  int CheckSessionHeader(const uint8_t* reply, size_t length);
  int CheckSmbReply(const uint8_t* reply, size_t length, uint8_t command, bool startReply);

  uint8_t m_sessionType = 0;
  uint8_t m_sessionError = 0;
  uint16_t m_groupId = 0;
  uint8_t m_smbErrorClass = 0;
  uint16_t m_smbErrorCode = 0;
};

}  // namespace wms

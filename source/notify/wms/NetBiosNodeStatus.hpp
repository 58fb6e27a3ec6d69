// The NetBIOS node status query (RFC 1002 sections 4.2.17 and 4.2.18) that learns a
// host's messenger name from the host itself: the 50-byte NBSTAT request for the
// wildcard name "*" and the check of the response with its name table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace netbios {

constexpr size_t kNodeStatusRequestLength = 50;

// One query: the request's fields and what the response echoed.
class CNodeStatusPacket {
 public:
  // The transaction id comes from a generator seeded with the time in seconds, so
  // requests built within the same second carry the same id (0 to 32767).
  explicit CNodeStatusPacket(time_t now = std::time(nullptr));

  uint16_t TransactionId() const { return m_transactionId; }
  uint16_t ReceivedId() const { return m_receivedId; }

  // Writes the request; returns its length (50) or -100 when out is null or too small.
  int Format(uint8_t* out, size_t capacity) const;

  // Checks a response and picks the first unique, active name of its table (the
  // messenger name, without its blank padding). Returns 0 with *name set, -100 without
  // a buffer, -1 for a wrong name-length byte, -29 for anything else that does not fit.
  int CheckResult_NodeStatusRequest(const uint8_t* response, size_t length, std::string* name);

  static uint16_t TransactionIdFor(time_t seconds);

 private:
  uint16_t m_transactionId;
  uint16_t m_receivedId = 0;
  uint8_t m_opcode = 0;  // opcode and R bit, 5 bits
  uint8_t m_nmFlags = 0; // 7 bits
  uint8_t m_rcode = 0;   // 4 bits
  uint16_t m_questionCount = 1;
  uint16_t m_answerCount = 0;
  uint16_t m_authorityCount = 0;
  uint16_t m_additionalCount = 0;
};

}  // namespace netbios

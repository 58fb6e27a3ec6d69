// CSNMPTrapImpl: an SNMPv1 trap (RFC 1157 Trap-PDU) with up to 50 text bindings under
// the enterprise 1.3.6.1.4.1.5931.141, encoded by the SNMP codec and sent as one UDP
// datagram to port 162 through the SNMP peer. A text that does not fit whole is refused
// at the send (ORV_SNMP_TEXT_TOO_LONG), never cut. One object belongs to one thread at a
// time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orvnotify/orvnotify_snmp.h"
#include "source/notify/snmp/SNMPLimits.hpp"
#include "source/notify/snmp/SnmpPduCodec.hpp"
#include "source/notify/snmp/SnmpUdpPeer.hpp"

class CSNMPTrapImpl {
 public:
  CSNMPTrapImpl();
  ~CSNMPTrapImpl();
  CSNMPTrapImpl(const CSNMPTrapImpl&) = delete;
  CSNMPTrapImpl& operator=(const CSNMPTrapImpl&) = delete;

  void SetConfig(unsigned long specificTrap, const char* community);
  void InsertOneSentence(const char* text);
  void ResetBuffer();
  // The time-out of each later send as a whole (0 or less: none).
  void SetTimeout(int ms) { m_timeoutMs = ms; }
  int SendTrap(const char* address);

  // The message as it stands: its size, and the bytes (false when out is too small).
  size_t EncodedSize() const;
  bool Encode(uint8_t* out, size_t capacity) const;

  int SentenceCount() const { return static_cast<int>(m_bindings.size()); }
  const std::string& Sentence(int i) const { return m_bindings[static_cast<size_t>(i)].value.bytes; }
  // Some text given since the last send or reset did not fit and was left out.
  bool TextCut() const { return m_textCut; }
  const char* Community() const { return m_community; }
  // SendTrap with typed bindings first (CSNMPTrap.hpp).
  int SendTrap(const char* address, const char* enterprise, int genericTrap, const ORV_SnmpVarBind* vars,
               unsigned count);
  void SetAgentAddress(const uint8_t address[4]);
  void SetTimeStamp(uint32_t ticks) { m_fields.timeStamp = ticks; }

 private:
  int Initialize(const char* address, const Deadline& call);
  void Uninitialize();

  int m_initialized = 0;
  int m_timeoutMs = 0;
  char m_community[snmp::kCommunityCapacity];
  bool m_communityTooLong = false;  // the last SetConfig gave more than it holds
  bool m_textCut = false;
  snmp::TrapV1Fields m_fields;
  std::vector<snmp::VarBind> m_bindings;
  std::unique_ptr<snmp::UdpPeer> m_peer;
  std::string m_destination;      // the address the peer was opened for
  std::vector<uint8_t> m_buffer;  // reused message buffer
};

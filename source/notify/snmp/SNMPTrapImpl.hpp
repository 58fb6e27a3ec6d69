// CSNMPTrapImpl: an SNMPv1 trap (RFC 1157 Trap-PDU) with up to 50 text bindings under
// the enterprise 1.3.6.1.4.1.5931.141, encoded here and sent as one UDP datagram to port
// 162. One object belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "orvnotify/orvnotify_snmp.h"
#include "source/notify/snmp/SNMPLimits.hpp"
#include "source/util/net/SocketRef.hpp"

class CSNMPTrapImpl {
 public:
  CSNMPTrapImpl();
  ~CSNMPTrapImpl();
  CSNMPTrapImpl(const CSNMPTrapImpl&) = delete;
  CSNMPTrapImpl& operator=(const CSNMPTrapImpl&) = delete;

  void SetConfig(unsigned long specificTrap, const char* community);
  void InsertOneSentence(const char* text);
  void ResetBuffer() { m_sentenceCount = 0; }
  int SendTrap(const char* address);

  // The message as it stands: its size, and the bytes (false when out is too small).
  size_t EncodedSize() const;
  bool Encode(uint8_t* out, size_t capacity) const;

  int SentenceCount() const { return m_sentenceCount; }
  const std::string& Sentence(int i) const { return m_sentences[i]; }
  const char* Community() const { return m_community; }
  uint32_t SpecificTrap() const { return m_specificTrap; }
  // SendTrap with typed bindings first (CSNMPTrap.hpp).
  int SendTrap(const char* address, const char* enterprise, int genericTrap, const ORV_SnmpVarBind* vars,
               unsigned count);
  void SetAgentAddress(const uint8_t address[4]);
  void SetTimeStamp(uint32_t ticks) { m_timeStamp = ticks; }

 private:
  int Initialize(const char* address);
  void Uninitialize();
  size_t BindingsSize() const;
  // The encoded size with the bindings making up bindingsContent bytes.
  size_t SizeWithBindings(size_t bindingsContent) const;

  int m_initialized = 0;
  int m_version = 0;
  char m_community[snmp::kCommunityCapacity];
  bool m_communityTooLong = false;  // the last SetConfig gave more than it holds
  uint8_t m_agentAddress[4] = {0, 0, 0, 0};
  int m_genericTrap = 6;  // enterpriseSpecific
  uint32_t m_specificTrap = 0;
  uint32_t m_timeStamp = 0;
  int m_sentenceCount = 0;
  std::string m_sentences[snmp::kMaxSentences];
  SocketRef m_socket;
  std::string m_destination;      // the address the socket was prepared for
  std::vector<uint8_t> m_buffer;  // reused message buffer
};

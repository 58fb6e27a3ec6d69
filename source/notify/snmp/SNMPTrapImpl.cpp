// CSNMPTrapImpl: SNMPv1 Trap-PDU (RFC 1157 section 4.1.6) encoding and sending.
//
//   Message  ::= SEQUENCE { version INTEGER (0), community OCTET STRING, Trap-PDU }
//   Trap-PDU ::= [4] IMPLICIT SEQUENCE {
//       enterprise OBJECT IDENTIFIER, agent-addr IpAddress, generic-trap INTEGER (6),
//       specific-trap INTEGER, time-stamp TimeTicks,
//       variable-bindings SEQUENCE OF SEQUENCE { name OID, value OCTET STRING } }
#include "source/notify/snmp/SNMPTrapImpl.hpp"
#include "source/notify/snmp/SnmpDestination.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>

#include "frame/DebugTrace.hpp"
#include "orvnotify/orvnotify_snmp.h"
#include "source/notify/snmp/SNMPTextLines.hpp"
#include "source/util/net/LocalHostCache.hpp"
#include "source/util/wire/BerWriter.hpp"

namespace {

// 1.3.6.1.4.1.5931.141: the enterprise and the name of every text binding.
const uint8_t kTrapOid[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0xAE, 0x2B, 0x81, 0x0D};

// Up-time counter at the latest initialisation of any trap object; read by constructors.
std::atomic<uint32_t> g_startMark{0};

snmp::VarBind TextBinding(const char* text, size_t length) {
  snmp::VarBind b;
  b.name.content.assign(kTrapOid, kTrapOid + sizeof kTrapOid);
  b.value.syntax = ber::kOctetString;
  b.value.bytes.assign(text, length);
  return b;
}

}  // namespace

CSNMPTrapImpl::CSNMPTrapImpl() {
  std::strcpy(m_community, "public");
  m_fields.enterprise.assign(kTrapOid, kTrapOid + sizeof kTrapOid);
  m_fields.timeStamp = snmp::UpTimeCounter() - g_startMark.load(std::memory_order_relaxed);
}

CSNMPTrapImpl::~CSNMPTrapImpl() { Uninitialize(); }

// A community longer than the cap is refused at the send (the missing-argument code), not
// cut: a cut community is another community, so the trap would reach the receiver under a
// credential the caller never gave.
void CSNMPTrapImpl::SetConfig(unsigned long specificTrap, const char* community) {
  if (community == nullptr) community = "";
  size_t length = std::strlen(community);
  m_communityTooLong = length > sizeof m_community - 1;
  size_t n = m_communityTooLong ? 0 : length;
  std::memcpy(m_community, community, n);
  m_community[n] = '\0';
  m_fields.specificTrap = static_cast<uint32_t>(specificTrap);
  m_fields.timeStamp = snmp::UpTimeCounter();
}

void CSNMPTrapImpl::SetAgentAddress(const uint8_t address[4]) { std::memcpy(m_fields.agentAddress, address, 4); }

size_t CSNMPTrapImpl::EncodedSize() const {
  return snmp::TrapV1MessageSize(std::strlen(m_community), m_fields, m_bindings);
}

bool CSNMPTrapImpl::Encode(uint8_t* out, size_t capacity) const {
  return snmp::WriteTrapV1Message(out, capacity, m_community, std::strlen(m_community), m_fields, m_bindings);
}

void CSNMPTrapImpl::ResetBuffer() {
  m_bindings.clear();
  m_textCut = false;
}

// What does not fit (over 2500 characters, over 50 lines, over the message cap) is kept
// out of the trap and remembered: SendTrap refuses a trap whose text was cut.
void CSNMPTrapImpl::InsertOneSentence(const char* text) {
  if (text == nullptr) return;
  const size_t full = std::strlen(text);
  size_t length = std::min(full, snmp::kMaxSentenceChars);
  if (length < full) m_textCut = true;
  snmp::ForEachLine(text, length, [&](const char* line, size_t n) {
    if (static_cast<int>(m_bindings.size()) >= snmp::kMaxSentences) {
      m_textCut = true;
      return false;
    }
    m_bindings.push_back(TextBinding(line, n));
    if (EncodedSize() <= snmp::kMaxMessageBytes) return true;
    // The line that passes the cap goes in as far as it fits, and the trap says it was cut.
    m_bindings.pop_back();
    m_textCut = true;
    const size_t room = snmp::kMaxMessageBytes - EncodedSize();
    const size_t reserve = m_bindings.empty() ? snmp::kFirstSentenceOverhead : snmp::kSentenceOverhead;
    if (room > reserve) {
      m_bindings.push_back(TextBinding(line, std::min(n, room - reserve)));
      if (EncodedSize() > snmp::kMaxMessageBytes) m_bindings.pop_back();
    }
    return false;
  });
}

int CSNMPTrapImpl::Initialize(const char* address, const Deadline& call) {
  if (m_initialized) {
    if (m_destination == address) return ORV_OK;
    Uninitialize();  // a send to another address re-targets the peer
  }
  g_startMark.store(snmp::UpTimeCounter(), std::memory_order_relaxed);
  // "host:port" and "[v6]:port" carry their own port; a bare host takes the trap port (a
  // bad ORVNOTIFY_SNMP_TRAP_PORT without a port of the address's own fails here).
  snmp::Destination destination;
  if (!snmp::ParseDestination(address, &destination)) return ORV_SNMP_INIT_FAILED;
  m_peer = std::make_unique<snmp::UdpPeer>();
  m_peer->SetDeadline(call);  // the name is looked up within the call's time
  if (int rc = m_peer->Open(destination)) {
    m_peer.reset();
    return rc;
  }
  LocalHostAnswer local;  // a failed lookup keeps the old value
  if (CachedLocalHost(&local, call) && local.hasIpv4) std::memcpy(m_fields.agentAddress, local.ipv4, 4);
  m_destination = address;
  m_initialized = 1;
  return ORV_OK;
}

void CSNMPTrapImpl::Uninitialize() {
  m_peer.reset();
  m_initialized = 0;
}

int CSNMPTrapImpl::SendTrap(const char* address) {
  if (m_bindings.empty() || address == nullptr || *address == '\0') return ORV_SNMP_MISSING_ARGUMENT;
  if (m_communityTooLong) {
    DebugTrace(ORV_TRACE_ERROR, "CSNMPTrapImpl::SendTrap", "community longer than %zu bytes refused\n",
               sizeof m_community - 1);
    return ORV_SNMP_MISSING_ARGUMENT;
  }
  if (m_textCut) {
    DebugTrace(ORV_TRACE_ERROR, "CSNMPTrapImpl::SendTrap",
               "text over what one trap carries (%d lines of %zu characters, %zu bytes) refused\n",
               snmp::kMaxSentences, snmp::kMaxSentenceChars, snmp::kMaxMessageBytes);
    return ORV_SNMP_TEXT_TOO_LONG;
  }
  const Deadline call = Deadline::In(m_timeoutMs);
  if (int rc = Initialize(address, call)) return rc;
  size_t size = EncodedSize();
  m_buffer.resize(size);  // out of memory: CSNMPTrap's edge answers ORV_SNMP_NO_MEMORY
  Encode(m_buffer.data(), size);
  m_peer->SetDeadline(call);
  int rc = m_peer->Send(reinterpret_cast<const char*>(m_buffer.data()), size);
  if (rc == ORV_OK) {
    ResetBuffer();
    return ORV_OK;
  }
  Uninitialize();  // a peer that failed is set up again for the next send
  return rc;
}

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
const size_t kTrapOidTlv = ber::TlvSize(sizeof kTrapOid);

// Up-time counter at the latest initialisation of any trap object; read by constructors.
std::atomic<uint32_t> g_startMark{0};

size_t BindingSize(size_t textLength) { return ber::TlvSize(kTrapOidTlv + ber::TlvSize(textLength)); }

}  // namespace

CSNMPTrapImpl::CSNMPTrapImpl() {
  std::strcpy(m_community, "public");
  m_timeStamp = snmp::UpTimeCounter() - g_startMark.load(std::memory_order_relaxed);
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
  m_specificTrap = static_cast<uint32_t>(specificTrap);
  m_timeStamp = snmp::UpTimeCounter();
}

void CSNMPTrapImpl::SetAgentAddress(const uint8_t address[4]) { std::memcpy(m_agentAddress, address, 4); }

size_t CSNMPTrapImpl::BindingsSize() const {
  size_t total = 0;
  for (int i = 0; i < m_sentenceCount; ++i) total += BindingSize(m_sentences[i].size());
  return total;
}

size_t CSNMPTrapImpl::SizeWithBindings(size_t bindingsContent) const {
  size_t pdu = kTrapOidTlv + ber::TlvSize(4) + ber::IntegerSize(static_cast<uint32_t>(m_genericTrap)) +
               ber::IntegerSize(m_specificTrap) + ber::IntegerSize(m_timeStamp) +
               ber::TlvSize(bindingsContent);
  size_t message = ber::IntegerSize(static_cast<uint32_t>(m_version)) +
                   ber::TlvSize(std::strlen(m_community)) + ber::TlvSize(pdu);
  return ber::TlvSize(message);
}

size_t CSNMPTrapImpl::EncodedSize() const { return SizeWithBindings(BindingsSize()); }

bool CSNMPTrapImpl::Encode(uint8_t* out, size_t capacity) const {
  size_t bindings = BindingsSize();
  size_t communityLength = std::strlen(m_community);
  size_t pdu = kTrapOidTlv + ber::TlvSize(4) + ber::IntegerSize(static_cast<uint32_t>(m_genericTrap)) +
               ber::IntegerSize(m_specificTrap) + ber::IntegerSize(m_timeStamp) + ber::TlvSize(bindings);
  size_t message =
      ber::IntegerSize(static_cast<uint32_t>(m_version)) + ber::TlvSize(communityLength) + ber::TlvSize(pdu);

  ber::Writer w(out, capacity);
  w.Header(ber::kSequence, message);
  w.Integer(ber::kInteger, static_cast<uint32_t>(m_version));
  w.Bytes(ber::kOctetString, m_community, communityLength);
  w.Header(ber::kTrapV1, pdu);
  w.Bytes(ber::kObjectId, kTrapOid, sizeof kTrapOid);
  w.Bytes(ber::kIpAddress, m_agentAddress, 4);
  w.Integer(ber::kInteger, static_cast<uint32_t>(m_genericTrap));
  w.Integer(ber::kInteger, m_specificTrap);
  w.Integer(ber::kTimeTicks, m_timeStamp);
  w.Header(ber::kSequence, bindings);
  for (int i = 0; i < m_sentenceCount; ++i) {
    const std::string& text = m_sentences[i];
    w.Header(ber::kSequence, kTrapOidTlv + ber::TlvSize(text.size()));
    w.Bytes(ber::kObjectId, kTrapOid, sizeof kTrapOid);
    w.Bytes(ber::kOctetString, text.data(), text.size());
  }
  return w.Ok();
}

void CSNMPTrapImpl::InsertOneSentence(const char* text) {
  if (text == nullptr || m_sentenceCount >= snmp::kMaxSentences) return;
  size_t size = EncodedSize();
  if (size >= snmp::kMaxMessageBytes) return;
  size_t length = std::min(std::strlen(text), snmp::kMaxSentenceChars);
  if (size + length >= snmp::kMaxMessageBytes) {
    size_t reserve = m_sentenceCount == 0 ? snmp::kFirstSentenceOverhead : snmp::kSentenceOverhead;
    if (snmp::kMaxMessageBytes <= size + reserve) return;
    length = snmp::kMaxMessageBytes - size - reserve;
  }
  size_t bindings = BindingsSize();
  snmp::ForEachLine(text, length, [&](const char* line, size_t n) {
    if (m_sentenceCount >= snmp::kMaxSentences) return false;
    // Many short lines cost more than their text; never let the message pass the cap.
    size_t grown = bindings + BindingSize(n);
    if (SizeWithBindings(grown) > snmp::kMaxMessageBytes) return false;
    m_sentences[m_sentenceCount++].assign(line, n);
    bindings = grown;
    return true;
  });
}

int CSNMPTrapImpl::Initialize(const char* address) {
  if (m_initialized) {
    if (m_destination == address) return ORV_OK;
    Uninitialize();  // a send to another address re-targets the socket
  }
  g_startMark.store(snmp::UpTimeCounter(), std::memory_order_relaxed);
  SocketRef socket(OrvSocket::CreateInstance(OrvSocket::KIND_PLAIN, nullptr, 0, nullptr, nullptr));
  if (!socket) return ORV_SNMP_INIT_FAILED;
  // "host:port" and "[v6]:port" carry their own port; a bare host takes the trap port.
  snmp::Destination target;
  // A bad ORVNOTIFY_SNMP_TRAP_PORT without a port of the address's own fails here.
  if (!snmp::ParseDestination(address, &target)) return ORV_SNMP_INIT_FAILED;
  const unsigned short port = target.port;
  // A destination that does not resolve is the socket's own code (-5000006), not a set-up failure.
  if (!socket->PrepareAddressInfo(target.host.c_str(), port)) return ORVNOTIFY_FAMILY_SNMP + socket->LastError();
  if (!socket->create(socket->preparedFamily(), 0, OrvSocket::TYPE_DATAGRAM, nullptr)) {
    DebugTrace(ORV_TRACE_ERROR, "InitSNMPTrap", "Fail to crate scoket!");
    return ORV_SNMP_INIT_FAILED;
  }
  // The send time-out only: a trap socket never receives, and each option is a system
  // call on every trap of a host that sends one trap per object.
  int32_t timeoutMs = 1000;
  if (!socket->setOpts(2, &timeoutMs, sizeof timeoutMs, 0)) return ORV_SNMP_INIT_FAILED;
  LocalHostAnswer local;  // a failed lookup keeps the old value
  if (CachedLocalHost(&local) && local.hasIpv4) std::memcpy(m_agentAddress, local.ipv4, 4);
  m_socket = std::move(socket);
  m_destination = address;
  m_initialized = 1;
  return ORV_OK;
}

void CSNMPTrapImpl::Uninitialize() {
  if (m_initialized) {
    try {
      m_socket->close();
      m_socket.Reset();
    } catch (...) {
      DebugTrace(ORV_TRACE_ERROR, "CSNMPTrapImpl::Uninitialize()",
                 "Exception occurs while closing socket!\n");
    }
  }
  m_initialized = 0;
}

int CSNMPTrapImpl::SendTrap(const char* address) {
  if (m_sentenceCount == 0 || address == nullptr || *address == '\0') return ORV_SNMP_MISSING_ARGUMENT;
  if (m_communityTooLong) {
    DebugTrace(ORV_TRACE_ERROR, "CSNMPTrapImpl::SendTrap", "community longer than %zu bytes refused\n",
               sizeof m_community - 1);
    return ORV_SNMP_MISSING_ARGUMENT;
  }
  if (int rc = Initialize(address)) return rc;
  size_t size = EncodedSize();
  m_buffer.resize(size);  // out of memory: CSNMPTrap's edge answers ORV_SNMP_NO_MEMORY
  Encode(m_buffer.data(), size);
  int sent =
      m_socket->sendTo(reinterpret_cast<const char*>(m_buffer.data()), static_cast<int>(size), nullptr, 0, 0);
  if (sent > 0) {
    m_sentenceCount = 0;
    return ORV_OK;
  }
  return ORVNOTIFY_FAMILY_SNMP + m_socket->LastError();
}

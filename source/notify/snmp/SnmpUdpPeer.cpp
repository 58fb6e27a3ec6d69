#include "source/notify/snmp/SnmpUdpPeer.hpp"

#include <chrono>

#include "frame/DebugTrace.hpp"
#include "orvnotify/orvnotify_snmp.h"
#include "source/notify/snmp/SNMPLimits.hpp"

namespace snmp {

int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int UdpPeer::Open(const Destination& destination) {
  m_socket.Reset(OrvSocket::CreateInstance(OrvSocket::KIND_PLAIN, nullptr, 0, nullptr, nullptr));
  if (!m_socket || !m_socket->PrepareAddressInfo(destination.host.c_str(), destination.port)) {
    DebugTrace(ORV_TRACE_ERROR, "snmp::UdpPeer::Open", "Cannot resolve %s\n", destination.host.c_str());
    return ORV_SNMP_INIT_FAILED;
  }
  if (!m_socket->create(m_socket->preparedFamily(), 0, OrvSocket::TYPE_DATAGRAM, nullptr)) {
    DebugTrace(ORV_TRACE_ERROR, "snmp::UdpPeer::Open", "Fail to create socket!\n");
    return ORV_SNMP_INIT_FAILED;
  }
  return 0;
}

int UdpPeer::Send(const std::string& message) {
  if (message.size() > kMaxDatagramBytes) return ORV_SNMP_SEND_FAILED;
  int sent = m_socket->sendTo(message.data(), static_cast<int>(message.size()), nullptr, 0, 0);
  if (sent == static_cast<int>(message.size())) return 0;
  return ORVNOTIFY_FAMILY_SNMP + OrvSocket::PublicCode(m_socket->internalError());
}

bool UdpPeer::Receive(int waitMs, std::string* message) {
  if (waitMs <= 0) return false;
  m_socket->setTimeOut(waitMs);
  message->resize(kMaxDatagramBytes);
  int n = m_socket->recvFromWithTimeout(&(*message)[0], static_cast<int>(message->size()), 0);
  if (n < 0) {
    message->clear();
    return false;
  }
  message->resize(static_cast<size_t>(n));
  return true;
}

}  // namespace snmp

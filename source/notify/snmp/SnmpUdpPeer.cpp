#include "source/notify/snmp/SnmpUdpPeer.hpp"

#include <chrono>
#include <mutex>
#include <vector>

#include "frame/DebugTrace.hpp"
#include "orvnotify/orvnotify_snmp.h"
#include "source/notify/snmp/SNMPLimits.hpp"

namespace snmp {

int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

namespace {

constexpr size_t kPooledSockets = 16;
constexpr int64_t kPooledMs = 30000;  // a name is resolved again after this
constexpr int kConnectWaitMs = 1000;  // a datagram connect only sets the peer address

struct Pooled {
  std::string key;
  OrvSocket* socket;
  int64_t sinceMs;
};

struct Pool {
  std::mutex lock;
  std::vector<Pooled> idle;
  ~Pool() {
    for (Pooled& p : idle) p.socket->release();
  }
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

// An idle socket for key, or null.
OrvSocket* TakePooled(const std::string& key) {
  Pool& pool = ThePool();
  int64_t now = MonotonicMs();
  std::lock_guard<std::mutex> guard(pool.lock);
  for (size_t i = 0; i < pool.idle.size(); ++i) {
    if (pool.idle[i].key != key) continue;
    // Removing the entry under the lock makes the caller its sole user, so two peers for one
    // destination get different sockets.
    Pooled found = pool.idle[i];
    pool.idle.erase(pool.idle.begin() + static_cast<long>(i));
    // After 29999 ms in the pool a socket is still handed out; at 30000 it is released and Open
    // makes a new one.
    if (now - found.sinceMs < kPooledMs) return found.socket;
    found.socket->release();
    return nullptr;
  }
  return nullptr;
}

}  // namespace

UdpPeer::~UdpPeer() {
  if (!m_socket || m_key.empty()) return;
  m_socket->setDeadline(Deadline());  // the next call brings its own
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> guard(pool.lock);
  if (pool.idle.size() >= kPooledSockets) return;  // m_socket releases it
  pool.idle.push_back({m_key, m_socket.Detach(), MonotonicMs()});
}

int UdpPeer::Open(const Destination& destination, bool mustConnect) {
  m_key = std::string(mustConnect ? "c|" : "u|") + destination.host + "|" + std::to_string(destination.port);
  m_socket.Reset(TakePooled(m_key));
  if (m_socket) {
    m_socket->setDeadline(m_deadline);
    return 0;
  }
  m_socket.Reset(OrvSocket::CreateInstance(OrvSocket::KIND_PLAIN, nullptr, 0, nullptr, nullptr));
  if (!m_socket) {
    m_key.clear();
    return ORV_SNMP_INIT_FAILED;
  }
  m_socket->setDeadline(m_deadline);  // the name is looked up within the call's time
  if (!m_socket->PrepareAddressInfo(destination.host.c_str(), destination.port)) {
    DebugTrace(ORV_TRACE_ERROR, "snmp::UdpPeer::Open", "Cannot resolve %s\n", destination.host.c_str());
    m_key.clear();
    return ORVNOTIFY_FAMILY_SNMP + OrvSocket::PublicCode(m_socket->internalError());
  }
  if (!m_socket->create(m_socket->preparedFamily(), 0, OrvSocket::TYPE_DATAGRAM, nullptr)) {
    DebugTrace(ORV_TRACE_ERROR, "snmp::UdpPeer::Open", "Fail to create socket!\n");
    m_key.clear();
    return ORV_SNMP_INIT_FAILED;
  }
  // Connected, the socket keeps the route the system found for the destination. One that
  // cannot be (no route yet) names the address in each datagram, whose send then reports
  // what is wrong, as before.
  if (!m_socket->connect(destination.host.c_str(), destination.port, kConnectWaitMs) && mustConnect) {
    DebugTrace(ORV_TRACE_ERROR, "snmp::UdpPeer::Open", "Fail to create socket!\n");
    m_key.clear();
    return ORV_SNMP_INIT_FAILED;
  }
  return 0;
}

void UdpPeer::SetDeadline(const Deadline& deadline) {
  m_deadline = deadline;
  if (m_socket) m_socket->setDeadline(deadline);
}

int UdpPeer::Send(const char* data, size_t length) {
  if (length > kMaxDatagramBytes) return ORV_SNMP_SEND_FAILED;
  int sent = m_socket->sendTo(data, static_cast<int>(length), nullptr, 0, 0);
  // A connected socket reports an ICMP error of an earlier datagram at the next send:
  // that refusal belongs to the attempt before, and this one still goes.
  if (sent != static_cast<int>(length) && m_socket->datagramConnected())
    sent = m_socket->sendTo(data, static_cast<int>(length), nullptr, 0, 0);
  if (sent == static_cast<int>(length)) return 0;
  m_key.clear();  // a socket that failed is not kept
  return ORVNOTIFY_FAMILY_SNMP + OrvSocket::PublicCode(m_socket->internalError());
}

bool UdpPeer::Receive(int waitMs, std::string* message) {
  if (waitMs <= 0) return false;
  m_socket->setTimeOut(waitMs);
  if (!m_buffer) m_buffer.reset(new char[kMaxDatagramBytes]);
  int n = m_socket->recvFromWithTimeout(m_buffer.get(), static_cast<int>(kMaxDatagramBytes), 0);
  if (n < 0) {
    message->clear();
    return false;
  }
  // An empty datagram (n is 0) counts as received and gives an empty message. The length comes
  // from n because the buffer is not terminated.
  message->assign(m_buffer.get(), static_cast<size_t>(n));
  return true;
}

}  // namespace snmp

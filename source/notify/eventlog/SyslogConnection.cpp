// Remote syslog over the library's sockets: RFC 5426 (UDP), RFC 6587 (TCP, octet
// counting) and RFC 5425 (TLS, the peer checked against the trusted store).
#include "source/notify/eventlog/SyslogConnection.hpp"

#include <cstdlib>

#include "frame/DebugTrace.hpp"
#include "orvnotify/orvnotify_event.h"
#include "source/notify/eventlog/EventLogLimits.hpp"
#include "source/notify/eventlog/SyslogRecord.hpp"

namespace eventlog {

namespace {

constexpr unsigned short kUdpTcpPort = 514;   // RFC 5426, RFC 6587
constexpr unsigned short kTlsPort = 6514;     // RFC 5425
constexpr int kRefusalWaitMs = 1;

bool ParsePort(const std::string& text, unsigned short* port) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  long value = std::strtol(text.c_str(), nullptr, 10);
  if (value < 1 || value > 65535) return false;
  *port = static_cast<unsigned short>(value);
  return true;
}

}  // namespace

bool ParseSyslogServer(const std::string& text, SyslogServer* server) {
  std::string rest = text;
  while (!rest.empty() && rest[0] == '\\') rest.erase(0, 1);
  server->port = 0;
  if (!rest.empty() && rest[0] == '[') {
    size_t close = rest.find(']');
    if (close == std::string::npos) return false;
    server->host = rest.substr(1, close - 1);
    std::string after = rest.substr(close + 1);
    if (!after.empty() && (after[0] != ':' || !ParsePort(after.substr(1), &server->port))) return false;
  } else {
    // One colon separates a port; a bare IPv6 address (more colons) has none.
    size_t colon = rest.find(':');
    bool hasPort = colon != std::string::npos && colon == rest.rfind(':');
    server->host = hasPort ? rest.substr(0, colon) : rest;
    if (hasPort && !ParsePort(rest.substr(colon + 1), &server->port)) return false;
  }
  return !server->host.empty();
}

SyslogConnection::SyslogConnection(SyslogServer server, SyslogTransport transport, int timeoutMs,
                                   net::TlsSettings tls)
    : m_server(std::move(server)), m_transport(transport), m_timeoutMs(timeoutMs), m_tls(std::move(tls)) {
  if (m_server.port == 0) m_server.port = transport == SyslogTransport::kTls ? kTlsPort : kUdpTcpPort;
}

size_t SyslogConnection::MaxRecord() const {
  return m_transport == SyslogTransport::kUdp ? kMaxDatagramRecord : kMaxStreamRecord;
}

int SyslogConnection::Failure() const {
  switch (m_socket ? m_socket->internalError() : OrvSocket::ERR_CREATE) {
    case OrvSocket::ERR_RESOLVE: return ORV_EVENT_UNRESOLVED;
    case OrvSocket::ERR_CONNECT: return ORV_EVENT_CONNECT_FAILED;
    case OrvSocket::ERR_TIMEOUT: return ORV_EVENT_TIMEOUT;
    case OrvSocket::ERR_TLS_HANDSHAKE:
    case OrvSocket::ERR_TLS_PEER: return ORV_EVENT_TLS_FAILED;
    default: return ORV_EVENT_SEND_FAILED;
  }
}

int SyslogConnection::Open(const Deadline& call) { return Connect(call); }

int SyslogConnection::Refused() {
  // A receiver never answers; what arrives within a moment is the ICMP port unreachable
  // of a host that runs none (on this machine and its link it is there at once), which
  // the connected socket reports as a failed read.
  char byte = 0;
  if (m_socket->_recv(&byte, 1, 0, kRefusalWaitMs) != OrvSocket::ERR_RECV) return ORV_OK;
  m_socket.Reset();
  return ORV_EVENT_CONNECT_FAILED;
}

int SyslogConnection::Connect(const Deadline& call) {
  m_socket.Reset(OrvSocket::CreateInstance(OrvSocket::KIND_PLAIN, nullptr, 0, nullptr, nullptr));
  if (!m_socket) return ORV_EVENT_NO_MEMORY;
  m_socket->setTimeOut(m_timeoutMs);
  m_socket->setDeadline(Deadline::Earlier(call, Deadline::In(m_timeoutMs)));
  const char* host = m_server.host.c_str();
  bool ok = m_socket->PrepareAddressInfo(host, m_server.port);
  if (ok && m_transport == SyslogTransport::kUdp) {
    // A connected datagram socket learns at once that no route leads to the host.
    ok = m_socket->create(m_socket->preparedFamily(), 0, OrvSocket::TYPE_DATAGRAM, nullptr) &&
         m_socket->connect(host, m_server.port, m_timeoutMs);
  } else if (ok) {
    ok = m_socket->connect(host, m_server.port, m_timeoutMs) &&
         (m_transport != SyslogTransport::kTls || m_socket->startTLS(host, m_tls));
  }
  if (ok) return ORV_OK;
  int code = call.Expired() ? ORV_EVENT_TIMEOUT : Failure();
  DebugTrace(ORV_TRACE_ERROR, "eventlog::SyslogConnection", "%s port %u: %d\n", host, m_server.port, code);
  m_socket.Reset();
  return code;
}

int SyslogConnection::Send(const std::string& record, const Deadline& call) {
  std::string bytes = CutRecord(record, MaxRecord());
  if (m_transport != SyslogTransport::kUdp) bytes = OctetCounted(bytes);
  // A stream the server closed since, or a datagram socket holding the error of an ICMP
  // message for an earlier datagram, fails once; the second try is on a fresh socket.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (call.Expired()) break;
    if (!m_socket) {
      int rc = Connect(call);
      if (rc != ORV_OK) return rc;
    }
    m_socket->setDeadline(Deadline::Earlier(call, Deadline::In(m_timeoutMs)));
    int sent = m_socket->send(bytes.data(), static_cast<int>(bytes.size()), true, 0);
    if (sent == static_cast<int>(bytes.size())) return m_transport == SyslogTransport::kUdp ? Refused() : ORV_OK;
    m_socket.Reset();
  }
  if (call.Expired()) return ORV_EVENT_TIMEOUT;
  return m_transport == SyslogTransport::kUdp ? ORV_EVENT_CONNECT_FAILED : ORV_EVENT_SEND_FAILED;
}

}  // namespace eventlog

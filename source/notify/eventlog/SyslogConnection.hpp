// SyslogConnection: the way to one remote syslog receiver. UDP (RFC 5426) sends each
// record as one datagram; TCP (RFC 6587) and TLS (RFC 5425) keep one stream open and
// send each record octet-counted on it, connecting again once when the stream was lost.
// Used by one thread at a time (the event source's lock serialises reports).
#pragma once

#include <string>

#include "source/util/net/Deadline.hpp"
#include "source/util/net/SocketRef.hpp"
#include "source/util/net/TlsSettings.hpp"

namespace eventlog {

enum class SyslogTransport { kUdp = 0, kTcp = 1, kTls = 2 };

struct SyslogServer {
  std::string host;
  unsigned short port = 0;  // 0: the transport's own (514, or 6514 for TLS)
};

// "host", "host:port", "[v6]:port", "[v6]", or a bare IPv6 address; a leading "\\"
// (a machine named the Windows way) is dropped. False for an empty host or a bad port.
bool ParseSyslogServer(const std::string& text, SyslogServer* server);

class SyslogConnection {
 public:
  SyslogConnection(SyslogServer server, SyslogTransport transport, int timeoutMs,
                   net::TlsSettings tls = net::TlsSettings());
  // ORV_OK, or ORV_EVENT_UNRESOLVED, _CONNECT_FAILED, _TIMEOUT, _TLS_FAILED. Each wait
  // ends within the time-out and by call, the deadline of the whole call; a call that
  // runs out is ORV_EVENT_TIMEOUT, whichever step it cut.
  int Open(const Deadline& call = Deadline());
  // One whole record (unframed); ORV_OK or a code as Open's, or ORV_EVENT_SEND_FAILED.
  // A datagram that a host refuses at once (no receiver on its port) is
  // ORV_EVENT_CONNECT_FAILED; one refused later goes unnoticed, as UDP has it. A
  // reconnect and its second try count against call too.
  int Send(const std::string& record, const Deadline& call = Deadline());
  // The most bytes of one record: a datagram's worth over UDP, more on a stream.
  size_t MaxRecord() const;

 private:
  int Connect(const Deadline& call);
  int Failure() const;  // the event code of the socket's last error
  int Refused();        // after a datagram: ORV_EVENT_CONNECT_FAILED when it was refused

  SyslogServer m_server;
  SyslogTransport m_transport;
  int m_timeoutMs;
  net::TlsSettings m_tls;  // the trust store and client certificate of TLS
  SocketRef m_socket;
};

}  // namespace eventlog

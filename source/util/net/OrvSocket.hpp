// OrvSocket: the library's only socket abstraction. One socket handle plus name
// resolution (IPv4 and IPv6; a stream connect tries every address of the name, RFC 8305),
// one time-out in milliseconds for connect, send and receive, an optional whole-call deadline that cuts every wait (Deadline.hpp), a bounded
// non-blocking connect, CRLF line reading, an internal error code with its
// public mapping, hand-over to a TLS handler, and reference counting.
//
// A socket object is used by one thread at a time; the reference count and the
// process-wide instance counter are safe across threads. The virtual operations are the
// ones a proxy socket (OrvSocketS) overrides or inherits; CreateInstance (in
// OrvSocketFactory.cpp) chooses the kind.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "source/platform/AddrInfoList.hpp"
#include "source/util/net/Deadline.hpp"
#include "source/util/net/OrvSocketErrors.hpp"
#include "source/util/net/TlsSettings.hpp"

class OrvSecureHandler;  // TLS session over a connected socket

class OrvSocket {
 public:
  // Internal codes kept in m_lastError (OrvSocketErrors.hpp).
  enum { ORV_SOCKET_ERRORS(ORVNOTIFY_ENUM_CODE) };

  // Kinds for CreateInstance.
  enum { KIND_PLAIN = 0, KIND_SOCKS4 = 4, KIND_SOCKS5 = 5 };
  // Socket types for create (the system's SOCK_STREAM and SOCK_DGRAM), so that callers
  // need no system header.
  enum { TYPE_STREAM = 1, TYPE_DATAGRAM = 2 };
  // A send flag (the system's MSG_MORE): more data follows at once, so the system may hold
  // this piece and join it with the next into full segments, even with TCP_NODELAY set.
  enum { SEND_MORE = 0x8000 };

  // Kind 4 and 5 are proxy sockets; any other kind is a plain socket and ignores the
  // rest. Null when memory runs out. The new socket has one reference.
  static OrvSocket* CreateInstance(int kind, const char* proxyHost, unsigned short proxyPort,
                                   const char* user, const char* password);
  // A fresh socket of the model's kind and settings (its _clone).
  static OrvSocket* CreateInstance(OrvSocket* model);

  // The fixed description of an internal code; "" for a code without one.
  static const char* ErrorText(int internalCode);
  // The public code (added by channels to their family base) for an internal code.
  static int PublicCode(int internalCode);

  // --- virtual operations, in slot order ---
  virtual bool create(int family, unsigned short port, int type, const char* address);
  virtual bool bind(unsigned short port, const char* address);
  virtual OrvSocket* accept(std::string* peerAddress);
  virtual int LastError();
  virtual bool close();
  virtual bool connect(const char* host, unsigned short port, int timeoutMs);
  // kind 1 receive time-out, 2 send time-out, 3 both. The value is milliseconds as a
  // 32-bit integer (length 4), or a struct timeval.
  virtual bool setOpts(int kind, const void* value, int length, int unused);
  virtual bool getOpts(int, void*, int*, int);
  // Turns off Nagle's algorithm (TCP_NODELAY). A dialogue that writes a message in
  // pieces and then waits for the reply (SMTP DATA) would otherwise stall its last, short
  // piece until the peer's delayed ACK (about 40 ms on Linux). False when it cannot be set.
  bool setNoDelay();
  virtual void setTimeOut(int ms);
  virtual int getTimeOut();
  // The deadline of the call this socket serves: connect, proxy and TLS handshakes and
  // every transfer end by it, whatever their own time-outs say (ERR_TIMEOUT). Copied by
  // _clone, so a reconnect within the call keeps it.
  void setDeadline(const Deadline& deadline);
  const Deadline& deadline() const { return m_deadline; }
  virtual bool listen(int backlog);
  virtual int recv(char* buffer, int length, bool all, int flags);
  virtual int recvln(char* buffer, int capacity, int unused1, int unused2);
  virtual int recvFrom(char* buffer, int length, std::string* fromAddress, unsigned short* fromPort,
                       int flags);
  virtual int recvFromWithTimeout(char* buffer, int length, int flags);
  virtual int send(const char* buffer, int length, bool all, int flags);
  // One piece of a gathered send.
  struct Piece {
    const char* data;
    int length;
  };
  // Sends the pieces, each whole and in order, as send with "all" would one after the
  // other: a plain socket hands them to the system in one gather write (sendmsg) as far
  // as it takes them at once, and what it leaves, or all of it over TLS, goes through
  // send. Returns the bytes sent; a failure is left in the last error as send leaves it.
  virtual int sendPieces(const Piece* pieces, int count, int flags);
  // One datagram to the prepared address; on a datagram socket that connect tied to it,
  // without an address, so that the system reuses the route it found at the connect
  // instead of looking it up for every datagram.
  virtual int sendTo(const char* buffer, int length, const char* unusedHost, unsigned short unusedPort,
                     int flags);
  virtual OrvSocket* addRef();
  virtual int release();
  virtual ~OrvSocket();
  virtual int sendWithTimeOut(const char* buffer, int length, int flags);
  virtual int recvWithTimeOut(char* buffer, int length, int flags);
  virtual OrvSocket* _clone();

  // --- non-virtual members ---
  // Starts TLS on the connected socket (OrvSecureHandler): the handshake, in which the
  // peer's chain is checked against the trust store of tls and its certificate against
  // host (the host of the last connect when null). From then on send, recv, recvln and
  // the timed variants carry TLS records and close sends close_notify first. False with
  // ERR_TIMEOUT (the handshake ran out of time), ERR_TLS_HANDSHAKE or ERR_TLS_PEER (the
  // certificate was refused) in internalError(), the reason in tlsFailure(), and the
  // connection closed. Every channel starts TLS this way.
  bool startTLS(const char* host = nullptr, const net::TlsSettings& tls = net::TlsSettings());
  // Why the last startTLS failed, in words; "" after a success.
  const std::string& tlsFailure() const { return m_tlsFailure; }
  bool isSecure() const { return m_tls != nullptr; }
  // True when the TLS session was resumed from an earlier connection.
  bool tlsResumed() const;
  // Resolves host for the next create and connect, within the socket's time-out and
  // deadline: false with ERR_RESOLVE, or ERR_TIMEOUT when they passed first.
  bool PrepareAddressInfo(const char* host, unsigned short port);
  int preparedFamily() const;
  static int GetIPFamily(const char* host);
  // IPv4 only, within deadline: 0 and the address in network order, ERR_RESOLVE or
  // ERR_TIMEOUT.
  static int GetHostByName(const char* host, unsigned char address[4], const Deadline& deadline = Deadline());
  int setblock();
  int setnonblock();

  static uint32_t HostToNet32(uint32_t v);
  static uint16_t HostToNet16(uint16_t v);
  static uint32_t NetToHost32(uint32_t v);
  static uint16_t NetToHost16(uint16_t v);

  // One transfer within wait ms (0 = no limit; negative = already expired), and within
  // the deadline.
  int _recv(char* buffer, int length, int flags, int waitMs);
  int _send(const char* buffer, int length, int flags, int waitMs);

  int handle() const { return m_socket; }
  int internalError() const { return m_lastError; }
  // The numeric address of the connected socket's local end ("" when unknown).
  std::string localAddressText() const;
  // The host text of the last connect (the TLS peer check matches against it).
  const std::string& connectedHost() const { return m_connectedHost; }
  // A datagram socket that connect tied to its prepared address.
  bool datagramConnected() const { return m_datagramConnected; }

  OrvSocket(const OrvSocket&) = delete;
  OrvSocket& operator=(const OrvSocket&) = delete;

 protected:
  OrvSocket();
  // Adopts an accepted handle.
  void adoptHandle(int fd) {
    m_socket = fd;
    m_type = 0;
    m_family = 0;
  }
  // Remembers the system error (errno) of the call that just failed.
  void noteSystemError();

  int m_socket = -1;
  int m_type = 0;    // SOCK_STREAM or SOCK_DGRAM of the handle made here; 0: ask the system
  int m_family = 0;  // AF_INET or AF_INET6 of that handle; 0: ask the system
  int m_lastError = 0;
  int m_timeout = 0;
  std::atomic<int> m_refCount{1};
  AddrInfoList m_addrInfo;  // the prepared addresses: all raced by a stream connect, the first for datagrams
  int m_systemError = 0;  // errno of the last failed system call
  std::string m_connectedHost;
  bool m_datagramConnected = false;  // a datagram socket connect tied to the prepared address
  Deadline m_deadline;
  std::unique_ptr<OrvSecureHandler> m_tls;  // the TLS session startTLS made, if any
  std::string m_tlsFailure;

 private:
  // poll for one event within waitMs and the deadline (0 on time-out).
  int waitFor(short events, int waitMs, short* revents, bool zeroPolls = false) const;
  // connect of a stream socket: every prepared address, raced (AddressRace.hpp).
  bool connectAny(unsigned short port, int waitMs);
  int tlsRecv(char* buffer, int length, int waitMs);
  int tlsSend(const char* buffer, int length);
  int transferLoop(char* buffer, int length, bool all, int flags, bool sending);
};

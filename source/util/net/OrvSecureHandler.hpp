// OrvSecureHandler: a TLS client session (OpenSSL 3) over an already connected socket,
// the one place the library makes one. The server is verified inside the handshake: its
// chain against the trust store of the settings and its certificate against the host
// name or address (RFC 6125), both set before SSL_connect, so a refused certificate ends
// the handshake with an alert and the server never receives application data. It keeps
// the first error instead of throwing: after a failure every operation refuses at once.
// Used by one thread at a time.
#pragma once

#include <memory>
#include <string>

#include "source/util/net/Deadline.hpp"
#include "source/util/net/TlsSettings.hpp"

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;
typedef struct ssl_session_st SSL_SESSION;

// What the handler's socket BIO works on: the handle and the bounds of each of its waits;
// timedOut records that a wait ran out (the handshake then failed by time, not by TLS).
struct TlsSocketIo {
  int socket = -1;
  int timeoutMs = 0;
  Deadline deadline;
  bool timedOut = false;
};

// Why a session could not be started: OrvSocket's code (-13 time-out, -18 handshake or
// set-up, -19 certificate refused) and the reason in words.
struct TlsFailure {
  int code = 0;
  std::string reason;
};

class OrvSecureHandler {
 public:
  enum {
    ERR_NONE = 0,
    ERR_NOT_CONNECTED = -2,
    ERR_HANDSHAKE = -7,
    ERR_SEND = -10,
    ERR_RECV = -11,
    ERR_READ_TIMEOUT = -15,
    ERR_CLIENT_CERT = -16,
    ERR_PEER_ALERT = -17,  // the server refused the session (our certificate) with an alert
  };

  // The handshake with the server host (a name or an address literal) on the connected
  // socket: a session, or null with *failure filled (also noted as the thread's last TLS
  // failure). Every wait ends by timeoutMs and the deadline. A kept session for the same
  // settings, host and port is offered for resumption.
  static std::unique_ptr<OrvSecureHandler> Start(int socketHandle, const net::TlsSettings& tls,
                                                 const std::string& host, int timeoutMs,
                                                 const Deadline& deadline, TlsFailure* failure);
  ~OrvSecureHandler();
  OrvSecureHandler(const OrvSecureHandler&) = delete;
  OrvSecureHandler& operator=(const OrvSecureHandler&) = delete;

  int write(const char* buffer, int length);
  int writeAll(const char* buffer, int length);
  // One read, waiting at most waitMs for the first byte (0: no limit; negative: expired).
  int readWithin(char* buffer, int length, int waitMs);
  // Sends close_notify and returns without waiting for the peer's.
  void closeNotify();
  // The deadline of later reads and writes (the socket's, when the caller moves it on).
  void setDeadline(const Deadline& deadline) { m_io.deadline = deadline; }
  // True when the handshake resumed a kept session (no certificate was sent again).
  bool resumed() const;

  // Process-wide OpenSSL set-up (error strings, configuration, random generator), run
  // once by the first handler; later calls return the first result.
  static bool GlobalInit();

 private:
  OrvSecureHandler(int socketHandle, int timeoutMs, const Deadline& deadline);
  // Context, session, names and BIO; false with *failure.
  bool prepare(const net::TlsSettings& tls, const std::string& host, TlsFailure* failure);
  bool handshake(TlsFailure* failure);
  static int OnNewSession(SSL* connection, SSL_SESSION* session);
  bool PeerAlerted();

  int m_error = 0;
  SSL_CTX* m_context = nullptr;
  SSL* m_session = nullptr;
  TlsSocketIo m_io;
  std::string m_sessionKey;  // settings, host and port: where a kept session may be offered
};

// OrvSecureHandler: a TLS client session (OpenSSL 3) over an already connected socket,
// with peer verification against a trusted store and the host name (RFC 6125). It keeps
// the first error instead of throwing: after a failure every operation refuses at once.
// Used by one thread at a time.
#pragma once

#include <string>

#include "source/util/net/Deadline.hpp"

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;
typedef struct ssl_session_st SSL_SESSION;
class OrvCertStore;

// What the handler's socket BIO works on: the handle and the bounds of each of its waits.
struct TlsSocketIo {
  int socket = -1;
  int timeoutMs = 0;
  Deadline deadline;
};

class OrvSecureHandler {
 public:
  enum {
    ERR_NONE = 0,
    ERR_NOT_SOCKET = -1,
    ERR_NOT_CONNECTED = -2,
    ERR_CTX_NEW = -3,
    ERR_TRUST_FILE = -4,
    ERR_SSL_NEW = -5,
    ERR_SET_FD = -6,
    ERR_HANDSHAKE = -7,
    ERR_VERIFY = -8,
    ERR_SHUTDOWN = -9,
    ERR_SEND = -10,
    ERR_RECV = -11,
    ERR_PEEK = -12,
    ERR_MALLOC = -13,
    ERR_SEED = -14,
    ERR_READ_TIMEOUT = -15,
    ERR_CLIENT_CERT = -16,
    ERR_PEER_ALERT = -17,  // the server refused the session (our certificate) with an alert
  };

  // Null when construction left an error. host is the name the peer must prove.
  static OrvSecureHandler* Create(int socketHandle, OrvCertStore* store, int timeoutMs, const char* host);
  // Create, handshake and, with a store, the peer check: the handler, or null with
  // *failure set to OrvSocket's -18 (handshake) or -19 (peer rejected); 0 when no
  // handler could be made. failure may be null. The handshake and every later read and
  // write end by the deadline (that of the socket underneath).
  static OrvSecureHandler* Start(int socketHandle, OrvCertStore* store, int timeoutMs, const char* host,
                                 int* failure, const Deadline& deadline = Deadline());
  ~OrvSecureHandler();
  OrvSecureHandler(const OrvSecureHandler&) = delete;
  OrvSecureHandler& operator=(const OrvSecureHandler&) = delete;

  bool SSL_connect();
  bool verify();
  int write(const char* buffer, int length);
  int writeAll(const char* buffer, int length);
  int read(char* buffer, int length);
  // read, waiting at most waitMs for the first byte (0: no limit; negative: expired).
  int readWithin(char* buffer, int length, int waitMs);
  int readFully(char* buffer, int n);
  int readLine(char* buffer, int capacity);
  bool shutdown();
  // Sends close_notify and returns without waiting for the peer's.
  void closeNotify();
  int getError() const { return m_error; }
  // The deadline of later reads and writes (the socket's, when the caller moves it on).
  void setDeadline(const Deadline& deadline) { m_io.deadline = deadline; }
  // True when the handshake resumed a kept session (no certificate was sent again).
  bool resumed() const;
  static const char* ErrorText(int code);

  // Process-wide OpenSSL set-up (error strings, configuration, random generator), run
  // once by the first handler; later calls return the first result.
  static bool GlobalInit();

 private:
  OrvSecureHandler(int socketHandle, OrvCertStore* store, int timeoutMs, const char* host);
  static int OnNewSession(SSL* connection, SSL_SESSION* session);
  bool PeerAlerted();

  int m_error = 0;
  SSL_CTX* m_context = nullptr;
  SSL* m_session = nullptr;
  OrvCertStore* m_store = nullptr;
  int m_timeout = 0;
  TlsSocketIo m_io;
  std::string m_host;
  std::string m_sessionKey;  // store, host and port: where a kept session may be offered
  bool m_verified = false;
  SSL_SESSION* m_pendingSession = nullptr;  // new during the handshake, kept once verified
};

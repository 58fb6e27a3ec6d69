// OrvSecureHandler on OpenSSL 3. OpenSSL checks the chain against the trust store and the
// name against the certificate's subject alternative names (else its common name) while
// it handshakes (X509_VERIFY_PARAM host or IP); wildcards only as the left-most label.
#include "source/util/net/OrvSecureHandler.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <new>

#include "frame/DebugTrace.hpp"
#include "source/util/net/ClientCertificate.hpp"
#include "source/util/net/OrvSocketErrors.hpp"
#include "source/util/net/OrvTlsContext.hpp"
#include "source/util/net/TlsFailure.hpp"

namespace {

const char kLabel[] = "OrvSecureHandler::Start";

enum { ORV_SOCKET_ERRORS(ORVNOTIFY_ENUM_CODE) };

// Used only when OpenSSL reports its generator unseeded (it seeds itself on Linux).
const char kSeedText[] = "ORVNotify TLS seed: entropy is OpenSSL's own, this is a fallback";

// The handshake and writes run on the blocking socket; bound them by the time-out.
void BoundBlockingIo(int fd, int timeoutMs) {
  if (timeoutMs <= 0) return;
  timeval tv{timeoutMs / 1000, static_cast<suseconds_t>(timeoutMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool IsIpLiteral(const char* host) {
  unsigned char buf[16];
  return inet_pton(AF_INET, host, buf) == 1 || inet_pton(AF_INET6, host, buf) == 1;
}

// A socket BIO of our own: OpenSSL's socket BIO writes with write(2), which raises
// SIGPIPE (and by default ends the host process) when the peer has reset the connection.
// This one sends with MSG_NOSIGNAL; the socket stays the caller's (never closed here).
// Under a deadline every read and write first waits for the socket within what is left
// of it, so a peer that drips the handshake cannot hold the call beyond it.
// Its data is the handler's Io member, which outlives the session and so the BIO.
TlsSocketIo& IoOf(BIO* bio) { return *static_cast<TlsSocketIo*>(BIO_get_data(bio)); }
int SocketOf(BIO* bio) { return IoOf(bio).socket; }

// False (errno ETIMEDOUT) when the socket is not ready before the deadline.
bool ReadyInTime(BIO* bio, short events) {
  TlsSocketIo& io = IoOf(bio);
  if (!io.deadline.IsSet()) return true;  // blocking, bounded by the socket time-outs
  int wait = io.deadline.Cap(io.timeoutMs > 0 ? io.timeoutMs : 0);
  pollfd p{io.socket, events, 0};
  int r = 0;
  if (wait > 0) {
    do r = poll(&p, 1, wait);
    while (r < 0 && errno == EINTR);
  }
  if (r > 0) return true;
  io.timedOut = true;
  errno = ETIMEDOUT;
  return false;
}

// A blocking transfer that its socket time-out (SO_RCVTIMEO, SO_SNDTIMEO) cut short.
int NoteTimeOut(BIO* bio, ssize_t n) {
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !IoOf(bio).deadline.IsSet()) IoOf(bio).timedOut = true;
  return static_cast<int>(n);
}

int NoSignalWrite(BIO* bio, const char* data, int length) {
  BIO_clear_retry_flags(bio);
  if (length <= 0) return 0;
  const int fd = SocketOf(bio);
  // Under a deadline only what the send buffer takes now goes (OpenSSL writes the rest
  // of a record in the next call): a blocking send would wait for all of it.
  const int flags = IoOf(bio).deadline.IsSet() ? MSG_NOSIGNAL | MSG_DONTWAIT : MSG_NOSIGNAL;
  ssize_t n;
  do {
    if (!ReadyInTime(bio, POLLOUT)) return -1;
    do {
      n = ::send(fd, data, static_cast<size_t>(length), flags);
    } while (n < 0 && errno == EINTR);
  } while (n < 0 && (flags & MSG_DONTWAIT) != 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
  return NoteTimeOut(bio, n);
}

int NoSignalRead(BIO* bio, char* data, int length) {
  BIO_clear_retry_flags(bio);
  if (length <= 0) return 0;
  if (!ReadyInTime(bio, POLLIN)) return -1;
  const int fd = SocketOf(bio);
  ssize_t n;
  do {
    n = ::recv(fd, data, static_cast<size_t>(length), 0);
  } while (n < 0 && errno == EINTR);
  if (n == 0) BIO_set_flags(bio, BIO_FLAGS_IN_EOF);  // lets TLS tell a cut from a close
  return NoteTimeOut(bio, n);
}

int NoSignalPuts(BIO* bio, const char* text) { return NoSignalWrite(bio, text, static_cast<int>(strlen(text))); }

long NoSignalCtrl(BIO* bio, int command, long, void* out) {
  switch (command) {
    case BIO_C_GET_FD:
      if (out != nullptr) *static_cast<int*>(out) = SocketOf(bio);
      return SocketOf(bio);
    case BIO_CTRL_EOF:
      return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) != 0 ? 1 : 0;
    case BIO_CTRL_FLUSH:
      return 1;
    default:
      return 0;
  }
}

const BIO_METHOD* NoSignalSocketMethod() {
  static BIO_METHOD* const method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "orv socket");
    if (m != nullptr &&
        (BIO_meth_set_write(m, NoSignalWrite) != 1 || BIO_meth_set_read(m, NoSignalRead) != 1 ||
         BIO_meth_set_puts(m, NoSignalPuts) != 1 || BIO_meth_set_ctrl(m, NoSignalCtrl) != 1)) {
      BIO_meth_free(m);
      m = nullptr;
    }
    return m;
  }();
  return method;
}

// Where a connection finds its handler from inside an OpenSSL callback.
int HandlerIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

uint16_t PeerPort(const sockaddr_storage& peer) {
  if (peer.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port);
  return ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port);
}

// The reason a failed handshake gives: OpenSSL's verification result when the certificate
// was refused, else the first error OpenSSL queued.
std::string HandshakeReason(SSL* session) {
  long verify = SSL_get_verify_result(session);
  if (verify != X509_V_OK) return X509_verify_cert_error_string(verify);
  unsigned long error = ERR_peek_error();
  const char* reason = error != 0 ? ERR_reason_error_string(error) : nullptr;
  return reason != nullptr ? reason : "the connection closed or failed during the handshake";
}

BIO* NewNoSignalSocketBio(TlsSocketIo* io) {
  const BIO_METHOD* method = NoSignalSocketMethod();
  BIO* bio = method != nullptr ? BIO_new(method) : nullptr;
  if (bio == nullptr) return nullptr;
  BIO_set_data(bio, io);
  BIO_set_init(bio, 1);
  return bio;
}

}  // namespace

bool OrvSecureHandler::GlobalInit() {
  // OpenSSL 3 keeps its own locks; initialising it here keeps the load order fixed.
  static const bool ok = [] {
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    if (RAND_status() != 1) RAND_seed(kSeedText, static_cast<int>(sizeof kSeedText - 1));
    return RAND_status() == 1;
  }();
  return ok;
}

std::unique_ptr<OrvSecureHandler> OrvSecureHandler::Start(int socketHandle, const net::TlsSettings& tls,
                                                          const std::string& host, int timeoutMs,
                                                          const Deadline& deadline, TlsFailure* failure) {
  net::NoteTlsFailure("");
  TlsFailure local;
  TlsFailure* out = failure != nullptr ? failure : &local;
  *out = TlsFailure();
  std::unique_ptr<OrvSecureHandler> handler(new (std::nothrow) OrvSecureHandler(socketHandle, timeoutMs, deadline));
  if (handler == nullptr) {
    out->code = ERR_TLS_HANDSHAKE;
    out->reason = "out of memory";
  } else if (handler->prepare(tls, host, out) && handler->handshake(out)) {
    DebugTrace(ORV_TRACE_INFO, kLabel, "TLS with %s verified, %s\n", host.c_str(),
               handler->resumed() ? "resumed" : "full handshake");
    return handler;
  }
  DebugTrace(ORV_TRACE_ERROR, kLabel, "TLS with %s failed: %s\n", host.c_str(), out->reason.c_str());
  net::NoteTlsFailure(out->reason);
  return nullptr;
}

OrvSecureHandler::OrvSecureHandler(int socketHandle, int timeoutMs, const Deadline& deadline) {
  m_io.socket = socketHandle;
  m_io.timeoutMs = timeoutMs;
  m_io.deadline = deadline;
}

bool OrvSecureHandler::prepare(const net::TlsSettings& tls, const std::string& host, TlsFailure* failure) {
  failure->code = ERR_TLS_HANDSHAKE;
  sockaddr_storage peer{};
  socklen_t len = sizeof peer;
  if (m_io.socket < 0 || getpeername(m_io.socket, reinterpret_cast<sockaddr*>(&peer), &len) != 0) {
    failure->reason = "the socket is not connected";
    return false;
  }
  if (host.empty()) {
    // Nothing to prove the certificate against: it cannot be verified, so it is refused.
    failure->code = ERR_TLS_PEER;
    failure->reason = "no host name to check the server's certificate against";
    return false;
  }
  GlobalInit();  // on the first TLS connection, not at load: most hosts never use TLS
  // Settings without a client certificate take the call's (ScopedClientCertificate); the
  // context, and so every session kept for resumption, belongs to that certificate alone.
  net::TlsSettings settings = tls;
  const ClientCertificate* client = CurrentClientCertificate();
  if (settings.cert.empty() && client != nullptr) {
    settings.cert = client->certFile;
    settings.key = client->keyFile;
  }
  m_context = orvtls::AcquireContext(settings, &OrvSecureHandler::OnNewSession, &m_sessionKey, &failure->reason);
  if (m_context == nullptr) return false;
  m_sessionKey += "|" + host + "|" + std::to_string(PeerPort(peer));
  m_session = SSL_new(m_context);
  if (m_session == nullptr) {
    failure->reason = "no TLS session could be made";
    return false;
  }
  SSL_set_ex_data(m_session, HandlerIndex(), this);
  if (SSL_SESSION* kept = orvtls::TakeSession(m_sessionKey)) {
    SSL_set_session(m_session, kept);  // offered for resumption; the server may refuse it
    SSL_SESSION_free(kept);
  }
  // The name the chain check proves, checked by OpenSSL during the handshake (and SNI for
  // a name, RFC 6066 3).
  X509_VERIFY_PARAM* param = SSL_get0_param(m_session);
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  bool named = IsIpLiteral(host.c_str()) ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1
                                         : SSL_set_tlsext_host_name(m_session, host.c_str()) == 1 &&
                                               X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0) == 1;
  BIO* bio = named ? NewNoSignalSocketBio(&m_io) : nullptr;
  if (bio == nullptr) {
    failure->reason = named ? "the TLS session could not be tied to the socket"
                            : "the host name cannot be checked against a certificate";
    return false;
  }
  SSL_set_bio(m_session, bio, bio);  // the session owns the one reference
  BoundBlockingIo(m_io.socket, m_io.timeoutMs);
  return true;
}

bool OrvSecureHandler::handshake(TlsFailure* failure) {
  if (m_io.deadline.Expired()) m_io.timedOut = true;
  if (!m_io.timedOut && ::SSL_connect(m_session) == 1) return true;
  m_error = ERR_HANDSHAKE;
  if (m_io.timedOut) {
    failure->code = ERR_TIMEOUT;
    failure->reason = "the TLS handshake timed out";
  } else {
    failure->code = SSL_get_verify_result(m_session) != X509_V_OK ? ERR_TLS_PEER : ERR_TLS_HANDSHAKE;
    failure->reason = failure->code == ERR_TLS_PEER ? "the server's certificate was refused: " + HandshakeReason(m_session)
                                                    : "the TLS handshake failed: " + HandshakeReason(m_session);
  }
  ERR_clear_error();
  return false;
}

int OrvSecureHandler::OnNewSession(SSL* connection, SSL_SESSION* session) {
  auto* handler = static_cast<OrvSecureHandler*>(SSL_get_ex_data(connection, HandlerIndex()));
  if (handler == nullptr) return 0;
  // Only a verified peer gets this far: a refused certificate ends the handshake first.
  orvtls::KeepSession(handler->m_sessionKey, session);
  return 1;
}

bool OrvSecureHandler::resumed() const { return m_session != nullptr && SSL_session_reused(m_session) == 1; }

OrvSecureHandler::~OrvSecureHandler() {
  if (m_session != nullptr) SSL_free(m_session);
  if (m_context != nullptr) SSL_CTX_free(m_context);
  ERR_clear_error();
}

int OrvSecureHandler::write(const char* buffer, int length) {
  if (m_error != 0) return -1;
  if (length <= 0) return 0;
  int n = SSL_write(m_session, buffer, length);
  if (n > 0) return n;
  SSL_get_error(m_session, n);
  const bool alert = PeerAlerted();
  ERR_clear_error();
  if (alert) m_error = ERR_PEER_ALERT;
  return alert ? ERR_PEER_ALERT : ERR_SEND;
}

// Whether the failure at hand is a fatal alert from the server: one already read, or
// one waiting on the socket (a server that refuses our certificate alerts and closes,
// and our next write meets the closed connection before the alert is read).
bool OrvSecureHandler::PeerAlerted() {
  if (ERR_GET_REASON(ERR_peek_error()) >= SSL_AD_REASON_OFFSET) return true;
  pollfd p{m_io.socket, POLLIN, 0};
  if (poll(&p, 1, 0) != 1) return false;
  char scratch[256];
  if (SSL_read(m_session, scratch, sizeof scratch) > 0) return false;
  return ERR_GET_REASON(ERR_peek_error()) >= SSL_AD_REASON_OFFSET;
}

int OrvSecureHandler::writeAll(const char* buffer, int length) {
  // SSL_write without partial writes sends the whole buffer or fails.
  return write(buffer, length);
}

int OrvSecureHandler::readWithin(char* buffer, int length, int waitMs) {
  if (m_error != 0) return -1;
  int wait = m_io.deadline.Cap(waitMs);
  if (wait < 0) return ERR_READ_TIMEOUT;
  if (wait > 0 && SSL_pending(m_session) == 0) {
    pollfd p{m_io.socket, POLLIN, 0};
    int r;
    do {
      r = poll(&p, 1, wait);
    } while (r < 0 && errno == EINTR);
    if (r <= 0) return ERR_READ_TIMEOUT;
  }
  int n = SSL_read(m_session, buffer, length);
  if (n > 0) return n;
  int reason = SSL_get_error(m_session, n);
  // A fatal alert from the server after our last handshake flight: in TLS 1.3 a client
  // certificate the server refuses is answered so (RFC 8446 4.4.2.4), once the client has
  // finished its side of the handshake.
  const bool alert = reason == SSL_ERROR_SSL && PeerAlerted();
  ERR_clear_error();
  if (n == 0 && reason == SSL_ERROR_NONE) return 0;
  m_error = alert ? ERR_PEER_ALERT : ERR_RECV;
  return alert ? ERR_PEER_ALERT : -1;
}

void OrvSecureHandler::closeNotify() {
  // A client that is done needs not wait for the peer's close_notify (RFC 8446 6.1).
  if (m_error == 0) SSL_shutdown(m_session);
  ERR_clear_error();
}

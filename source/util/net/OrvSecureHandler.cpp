// OrvSecureHandler on OpenSSL 3. The chain is checked against the trusted store and the
// name against the certificate's subject alternative names (else its common name), with
// X509_check_host / X509_check_ip_asc; wildcards only as the left-most label.
#include "source/util/net/OrvSecureHandler.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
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
#include "source/util/net/OrvCertStore.hpp"
#include "source/util/net/OrvTlsContext.hpp"
#include "source/util/text/TextHelpers.hpp"

namespace {

const char kCtorLabel[] = "OrvSecureHandler()";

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
const TlsSocketIo& IoOf(BIO* bio) { return *static_cast<const TlsSocketIo*>(BIO_get_data(bio)); }
int SocketOf(BIO* bio) { return IoOf(bio).socket; }

// False (errno ETIMEDOUT) when the socket is not ready before the deadline.
bool ReadyInTime(BIO* bio, short events) {
  const TlsSocketIo& io = IoOf(bio);
  if (!io.deadline.IsSet()) return true;  // blocking, bounded by the socket time-outs
  int wait = io.deadline.Cap(io.timeoutMs > 0 ? io.timeoutMs : 0);
  pollfd p{io.socket, events, 0};
  int r = 0;
  if (wait > 0) {
    do r = poll(&p, 1, wait);
    while (r < 0 && errno == EINTR);
  }
  if (r > 0) return true;
  errno = ETIMEDOUT;
  return false;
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
  return static_cast<int>(n);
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
  return static_cast<int>(n);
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

const char* OrvSecureHandler::ErrorText(int code) {
  static const char* const kTexts[] = {"no errors",
                                       "file descriptor is not a socket",
                                       "socket not connected",
                                       "SSL CTX new failed",
                                       "set trusted certificate file failed",
                                       "SSL create failed",
                                       "associate the socket with SSL failed",
                                       "SSL handshake failed(connect)",
                                       "certificate verify not ok",
                                       "SSL shutdown failed",
                                       "SSL send failed",
                                       "SSL receive failed",
                                       "SSL peek again",
                                       "SSL malloc failed",
                                       "SSL seed PRNG failed",
                                       "SSL read timed out",
                                       "client certificate or key cannot be loaded",
                                       "the peer ended the session with a TLS alert"};
  int i = -code;
  return (i >= 0 && i < static_cast<int>(sizeof kTexts / sizeof kTexts[0])) ? kTexts[i] : "";
}

OrvSecureHandler* OrvSecureHandler::Create(int socketHandle, OrvCertStore* store, int timeoutMs, const char* host) {
  OrvSecureHandler* handler = new (std::nothrow) OrvSecureHandler(socketHandle, store, timeoutMs, host);
  if (handler != nullptr && handler->m_error != 0) {
    delete handler;
    return nullptr;
  }
  return handler;
}

OrvSecureHandler* OrvSecureHandler::Start(int socketHandle, OrvCertStore* store, int timeoutMs, const char* host,
                                          int* failure, const Deadline& deadline) {
  const char* label = "OrvSocket::getSSLHandler()";
  if (failure != nullptr) *failure = 0;
  OrvSecureHandler* handler = Create(socketHandle, store, timeoutMs, host);
  if (handler == nullptr) return nullptr;
  handler->m_io.deadline = deadline;
  DebugTrace(ORV_TRACE_INFO, label, "create handler succeed.[%s(%d)]\n\n", ORV_POS);
  DebugTrace(ORV_TRACE_INFO, label, "gona connect.[%s(%d)]\n\n", ORV_POS);
  handler->SSL_connect();
  DebugTrace(ORV_TRACE_INFO, label, "after handle connect.[%s(%d)]\n\n", ORV_POS);
  int code = 0;
  if (handler->getError() != 0)
    code = -18;
  else if (store != nullptr && !handler->verify())
    code = -19;
  if (code != 0) {
    if (failure != nullptr) *failure = code;
    delete handler;
    return nullptr;
  }
  return handler;
}

OrvSecureHandler::OrvSecureHandler(int socketHandle, OrvCertStore* store, int timeoutMs, const char* host)
    : m_store(store), m_timeout(timeoutMs), m_host(host ? host : "") {
  m_io.socket = socketHandle;
  m_io.timeoutMs = timeoutMs;
  sockaddr_storage peer{};
  socklen_t len = sizeof peer;
  if (socketHandle < 0 || getpeername(socketHandle, reinterpret_cast<sockaddr*>(&peer), &len) != 0) {
    m_error = ERR_NOT_CONNECTED;
    return;
  }
  GlobalInit();  // on the first TLS connection, not at load: most hosts never use TLS
  DebugTrace(ORV_TRACE_INFO, kCtorLabel, "Create SSL context\n");
  bool trustFailed = false;
  m_context = orvtls::AcquireContext(m_store, &OrvSecureHandler::OnNewSession, &m_sessionKey, &trustFailed);
  if (m_context == nullptr) {
    m_error = trustFailed ? ERR_TRUST_FILE : ERR_CTX_NEW;
    return;
  }
  m_sessionKey += "|" + m_host + "|" + std::to_string(PeerPort(peer));
  DebugTrace(ORV_TRACE_INFO, kCtorLabel, "Set SSL option\n");
  DebugTrace(ORV_TRACE_INFO, kCtorLabel, "new SSL session\n");
  m_session = SSL_new(m_context);
  if (m_session == nullptr) {
    m_error = ERR_SSL_NEW;
    return;
  }
  SSL_set_ex_data(m_session, HandlerIndex(), this);
  // The call's client certificate, on this session only: the shared context stays
  // without one, and a session kept for resumption belongs to this certificate alone.
  if (const ClientCertificate* client = CurrentClientCertificate()) {
    if (SSL_use_certificate_chain_file(m_session, client->certFile.c_str()) != 1 ||
        SSL_use_PrivateKey_file(m_session, client->keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_check_private_key(m_session) != 1) {
      DebugTrace(ORV_TRACE_ERROR, kCtorLabel, "Client certificate %s or key %s cannot be loaded\n",
                 client->certFile.c_str(), client->keyFile.c_str());
      m_error = ERR_CLIENT_CERT;
      return;
    }
    m_sessionKey += "|client:" + client->certFile;
  }
  if (SSL_SESSION* kept = orvtls::TakeSession(m_sessionKey)) {
    SSL_set_session(m_session, kept);  // offered for resumption; the server may refuse it
    SSL_SESSION_free(kept);
  }
  if (!m_host.empty()) {
    // The name the chain check proves (and SNI for a name, RFC 6066 3).
    if (!IsIpLiteral(m_host.c_str())) SSL_set_tlsext_host_name(m_session, m_host.c_str());
    X509_VERIFY_PARAM* param = SSL_get0_param(m_session);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (IsIpLiteral(m_host.c_str()))
      X509_VERIFY_PARAM_set1_ip_asc(param, m_host.c_str());
    else
      X509_VERIFY_PARAM_set1_host(param, m_host.c_str(), 0);
  }
  DebugTrace(ORV_TRACE_INFO, kCtorLabel, "set SSL fd\n");
  BIO* bio = NewNoSignalSocketBio(&m_io);
  if (bio == nullptr) {
    m_error = ERR_SET_FD;
    return;
  }
  SSL_set_bio(m_session, bio, bio);  // the session owns the one reference
  BoundBlockingIo(socketHandle, timeoutMs);
  DebugTrace(ORV_TRACE_INFO, kCtorLabel, "leave handler\n");
}

int OrvSecureHandler::OnNewSession(SSL* connection, SSL_SESSION* session) {
  auto* handler = static_cast<OrvSecureHandler*>(SSL_get_ex_data(connection, HandlerIndex()));
  if (handler == nullptr) return 0;
  // A session is only worth keeping from a peer that passed its check; during the
  // handshake (TLS 1.2) that check is still to come.
  if (handler->m_verified) {
    orvtls::KeepSession(handler->m_sessionKey, session);
  } else {
    if (handler->m_pendingSession != nullptr) SSL_SESSION_free(handler->m_pendingSession);
    handler->m_pendingSession = session;
  }
  return 1;
}

bool OrvSecureHandler::resumed() const { return m_session != nullptr && SSL_session_reused(m_session) == 1; }

OrvSecureHandler::~OrvSecureHandler() {
  if (m_pendingSession != nullptr) SSL_SESSION_free(m_pendingSession);
  if (m_session != nullptr) SSL_free(m_session);
  if (m_context != nullptr) SSL_CTX_free(m_context);
  ERR_clear_error();
}

bool OrvSecureHandler::SSL_connect() {
  const char* label = "OrvSecureHandler::SSL_connect()";
  if (m_error != 0) return false;
  DebugTrace(ORV_TRACE_INFO, label, "Enter SSL connect\n");
  if (::SSL_connect(m_session) == 1) {
    DebugTrace(ORV_TRACE_INFO, label, "Succeed\n");
    return true;
  }
  ERR_clear_error();
  DebugTrace(ORV_TRACE_ERROR, label, "Failed\n");
  m_error = ERR_HANDSHAKE;
  return false;
}

bool OrvSecureHandler::verify() {
  if (m_error != 0) return false;
  if (m_store == nullptr) return true;
  X509* cert = SSL_get1_peer_certificate(m_session);
  bool ok = cert != nullptr && SSL_get_verify_result(m_session) == X509_V_OK;
  if (ok && !m_host.empty()) {
    // The chain check above already covered the name; check it again on the leaf so a
    // store without a name never passes a certificate for another host.
    ok = IsIpLiteral(m_host.c_str())
             ? X509_check_ip_asc(cert, m_host.c_str(), 0) == 1
             : X509_check_host(cert, m_host.c_str(), m_host.size(), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr) == 1;
  } else if (ok) {
    ok = false;  // no name to prove: nothing can be verified
  }
  if (cert != nullptr) X509_free(cert);
  if (ok) {
    m_verified = true;
    if (m_pendingSession != nullptr) orvtls::KeepSession(m_sessionKey, m_pendingSession);
    m_pendingSession = nullptr;
  }
  if (!ok) {
    DebugTrace(ORV_TRACE_ERROR, "OrvSecureHandler::verify", "certificate verify not ok, result=%ld\n",
               static_cast<long>(SSL_get_verify_result(m_session)));
    m_error = ERR_VERIFY;
  }
  return ok;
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

int OrvSecureHandler::read(char* buffer, int length) { return readWithin(buffer, length, m_timeout); }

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

int OrvSecureHandler::readFully(char* buffer, int n) {
  if (m_error != 0) return 0;
  int got = 0;
  while (got < n) {
    int r = read(buffer + got, n - got);
    if (r <= 0) return -1;
    got += r;
  }
  return n;
}

int OrvSecureHandler::readLine(char* buffer, int capacity) {
  if (m_error != 0) return 0;
  memset(buffer, 0, static_cast<size_t>(capacity));
  int count = 0;
  while (count < capacity) {
    int r = read(buffer + count, 1);
    if (r < 0) return r;
    if (r == 0) return count;
    if (buffer[count] == '\n') return count;
    ++count;
  }
  return count;
}

void OrvSecureHandler::closeNotify() {
  // A client that is done needs not wait for the peer's close_notify (RFC 8446 6.1).
  if (m_error == 0) SSL_shutdown(m_session);
  ERR_clear_error();
}

bool OrvSecureHandler::shutdown() {
  if (m_error != 0) return false;
  int r = SSL_shutdown(m_session);
  if (r == 0) {
    ::shutdown(m_io.socket, SHUT_WR);
    if (SSL_shutdown(m_session) == -1) m_error = ERR_SHUTDOWN;
  }
  ERR_clear_error();
  return m_error == 0;
}

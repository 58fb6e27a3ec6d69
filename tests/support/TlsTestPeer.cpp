// TlsTestPeer on OpenSSL 3.
#include "support/TlsTestPeer.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cstdio>

namespace orvtest {

namespace {
// Limits each single receive or send on the socket, not the session as a whole.
constexpr int kWaitSeconds = 10;
}

// m_dir is declared before the two paths, so the directory exists when they are built from it.
TlsTestPeer::TlsTestPeer() : m_certFile(m_dir.File("peer.pem")), m_keyFile(m_dir.File("peer.key")) {
  m_context = SSL_CTX_new(TLS_server_method());
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 7);
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  // The issuer is the certificate's own subject, copied after the CN was added, which makes it its
  // own trust anchor.
  X509_set_issuer_name(cert, X509_get_subject_name(cert));
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
  // Each entry is split at its first '=': "basicConstraints=critical,CA:TRUE" gives the name
  // "basicConstraints" and the value "critical,CA:TRUE".
  for (const char* ext : {"subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1", "basicConstraints=critical,CA:TRUE"}) {
    std::string text = ext;
    size_t eq = text.find('=');
    X509_EXTENSION* e = X509V3_EXT_conf(nullptr, &v3, text.substr(0, eq).c_str(), text.substr(eq + 1).c_str());
    if (e != nullptr) {
      X509_add_ext(cert, e, -1);
      X509_EXTENSION_free(e);
    }
  }
  // The signature covers the extensions, so they have to be added before it.
  X509_sign(cert, key, EVP_sha256());
  SSL_CTX_use_certificate(m_context, cert);
  SSL_CTX_use_PrivateKey(m_context, key);
  if (FILE* f = std::fopen(m_certFile.c_str(), "w")) {
    PEM_write_X509(f, cert);
    std::fclose(f);
  }
  if (FILE* f = std::fopen(m_keyFile.c_str(), "w")) {
    // No cipher is given, so the key is stored unencrypted and a server can load it without a
    // passphrase.
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
  }
  X509_free(cert);
  EVP_PKEY_free(key);
}

TlsTestPeer::~TlsTestPeer() {
  End();
  SSL_CTX_free(m_context);
}

// Ends any earlier session first, so m_session is set only while one is open. fd stays the
// caller's to close, and m_received keeps growing across sessions.
bool TlsTestPeer::Accept(int fd) {
  End();
  // A client that closes first must not end the test with SIGPIPE: blocked on this (the
  // server's) thread, a write into the closed socket just fails.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  // The signal stays blocked after the return, because Write and End send later; they are covered
  // when called on this same thread.
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  timeval tv{kWaitSeconds, 0};
  // Set before the handshake, so that a client that connects and stays silent cannot hold
  // SSL_accept forever.
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  m_session = SSL_new(m_context);
  SSL_set_fd(m_session, fd);
  if (SSL_accept(m_session) == 1) return true;
  // Puts m_session back to null, so later reads and writes fail at once.
  End();
  return false;
}

std::string TlsTestPeer::ReadUntil(const std::string& terminator) {
  std::string got;
  while (m_session != nullptr) {
    char c;
    // Reading byte by byte takes nothing beyond the terminator, so the next call starts right
    // after it. When the read fails, the partial text is dropped from the result but stays in
    // m_received.
    if (SSL_read(m_session, &c, 1) != 1) return "";
    got += c;
    m_received += c;
    if (got.size() >= terminator.size() && got.compare(got.size() - terminator.size(), terminator.size(), terminator) == 0)
      return got;
  }
  return "";
}

std::string TlsTestPeer::ReadLine() { return ReadUntil("\n"); }

bool TlsTestPeer::Write(const std::string& bytes) {
  return m_session != nullptr && SSL_write(m_session, bytes.data(), static_cast<int>(bytes.size())) ==
                                     static_cast<int>(bytes.size());
}

void TlsTestPeer::End() {
  if (m_session == nullptr) return;
  // Called once, this sends close_notify without waiting for the client's own.
  SSL_shutdown(m_session);
  SSL_free(m_session);
  m_session = nullptr;
}

}  // namespace orvtest

/*
 * Builds a short-lived certificate authority and server contexts whose certificates are either
 * good or wrong in one respect, so a client's checks can be tested one at a time. The constructor
 * also writes the CA certificate to a temporary file, which a client can load as its trust root.
 * TlsAccept and TlsExchange then play the server side over an already connected descriptor, using
 * one of those contexts. Both leave the descriptor open for the caller to close.
 */
#include "TlsTestCA.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace orvtest {
namespace {

// X509_add_ext stores a copy, so the extension is freed here.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) throw std::runtime_error("certificate extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for key, named cn, valid from notBefore to notAfter seconds from now,
// signed by issuerKey (issuer null: self-signed).
X509* MakeCert(EVP_PKEY* key, const char* cn, long notBefore, long notAfter, X509* issuer, EVP_PKEY* issuerKey,
               const char* san, bool isCA) {
  // Counts up over all certificates made in the process, so two from the same CA do not share a
  // serial number.
  static long serial = 1;
  X509* cert = X509_new();
  // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
  X509_gmtime_adj(X509_getm_notBefore(cert), notBefore);
  X509_gmtime_adj(X509_getm_notAfter(cert), notAfter);
  X509_set_pubkey(cert, key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  X509* signer = issuer != nullptr ? issuer : cert;
  X509_set_issuer_name(cert, X509_get_subject_name(signer));
  if (isCA) {
    AddExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  }
  if (san != nullptr) AddExtension(cert, signer, NID_subject_alt_name, san);
  // Signing comes last because the signature covers every field set above.
  X509_sign(cert, issuerKey != nullptr ? issuerKey : key, EVP_sha256());
  return cert;
}

// The context takes its own references to cert and key, so the caller may free its own afterwards.
SSL_CTX* ServerContext(X509* cert, EVP_PKEY* key) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(context, cert);
  SSL_CTX_use_PrivateKey(context, key);
  return context;
}

}  // namespace

TlsTestCA::TlsTestCA() {
  // The TLS peers write with write(2): a client that drops the handshake must not end the
  // test process with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  // A writable array, because mkdtemp replaces the X characters in place.
  char dir[] = "/tmp/orvtest-ca-XXXXXX";
  if (mkdtemp(dir) == nullptr) throw std::runtime_error("mkdtemp");
  m_dir = dir;
  m_caFile = m_dir + "/ca.pem";

  const char* local = "DNS:localhost,IP:127.0.0.1,IP:::1";
  m_caKey = EVP_EC_gen("P-256");
  // Starts a minute in the past, so a small clock difference does not make it not yet valid, and
  // ends after an hour.
  m_caCert = MakeCert(m_caKey, "orvtest CA", -60, 3600, nullptr, nullptr, nullptr, true);
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* good = MakeCert(key, "localhost", -60, 3600, m_caCert, m_caKey, local, false);
  // Same key, names and dates as the good one; only the issuer differs, so a refusal comes from
  // missing trust.
  X509* self = MakeCert(key, "localhost", -60, 3600, nullptr, nullptr, local, false);
  // Valid from two hours ago until one hour ago, but signed by the CA and correctly named.
  X509* expired = MakeCert(key, "localhost", -7200, -3600, m_caCert, m_caKey, local, false);
  X509* other = MakeCert(key, "other.example", -60, 3600, m_caCert, m_caKey, "DNS:other.example", false);
  m_contexts[kGood] = ServerContext(good, key);
  m_contexts[kSelfSigned] = ServerContext(self, key);
  m_contexts[kExpired] = ServerContext(expired, key);
  m_contexts[kOtherHost] = ServerContext(other, key);
  m_askingForClient = ServerContext(good, key);
  // Lets this context verify client certificates signed by the CA, such as those from
  // WriteClientCredentials. The flags below make the handshake fail when the client sends none.
  X509_STORE_add_cert(SSL_CTX_get_cert_store(m_askingForClient), m_caCert);
  SSL_CTX_set_verify(m_askingForClient, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  X509_free(good);
  X509_free(self);
  X509_free(expired);
  X509_free(other);
  EVP_PKEY_free(key);

  FILE* f = std::fopen(m_caFile.c_str(), "w");
  if (f == nullptr) throw std::runtime_error("ca.pem");
  PEM_write_X509(f, m_caCert);
  std::fclose(f);
}

TlsTestCA::~TlsTestCA() {
  for (SSL_CTX* context : m_contexts) SSL_CTX_free(context);
  SSL_CTX_free(m_askingForClient);
  X509_free(m_caCert);
  EVP_PKEY_free(m_caKey);
  // The file goes first, since a directory can be removed only when empty.
  std::remove(m_caFile.c_str());
  std::remove(m_dir.c_str());
}

void TlsTestCA::WriteClientCredentials(const char* cn, const std::string& certFile,
                                       const std::string& keyFile) const {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = MakeCert(key, cn, -60, 3600, m_caCert, m_caKey, nullptr, false);
  FILE* c = std::fopen(certFile.c_str(), "w");
  FILE* k = std::fopen(keyFile.c_str(), "w");
  if (c == nullptr || k == nullptr) throw std::runtime_error("client credentials");
  PEM_write_X509(c, cert);
  // With no cipher given, the key is written unencrypted and loads without a password.
  PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(c);
  std::fclose(k);
  X509_free(cert);
  EVP_PKEY_free(key);
}

TlsAcceptOutcome TlsAccept(int fd, SSL_CTX* context, const std::string& reply) {
  TlsAcceptOutcome out;
  SSL* ssl = SSL_new(context);
  SSL_set_fd(ssl, fd);
  pollfd p{fd, POLLIN, 0};
  // Empties the thread's error queue so that the reason read below belongs to this handshake. A
  // timeout may leave the queue empty, which gives "no handshake".
  ERR_clear_error();
  out.handshake = poll(&p, 1, 10000) == 1 && SSL_accept(ssl) == 1;
  if (!out.handshake) {
    unsigned long error = ERR_peek_last_error();
    const char* reason = error != 0 ? ERR_reason_error_string(error) : nullptr;
    out.reason = reason != nullptr ? reason : "no handshake";
  }
  if (X509* client = out.handshake ? SSL_get1_peer_certificate(ssl) : nullptr) {
    char name[256] = "";
    X509_NAME_get_text_by_NID(X509_get_subject_name(client), NID_commonName, name, sizeof name);
    out.clientName = name;
    X509_free(client);
  }
  // The size is checked between reads, so the result can pass 4096: 4095 bytes plus a full buffer
  // make 4607.
  while (out.handshake && out.received.find('\n') == std::string::npos && out.received.size() < 4096) {
    char buffer[512];
    // Bytes already decrypted inside ssl do not make the socket readable; without the SSL_pending
    // test, poll could wait ten seconds for data that is already there.
    if (SSL_pending(ssl) == 0 && poll(&p, 1, 10000) != 1) break;
    int n = SSL_read(ssl, buffer, sizeof buffer);
    if (n <= 0) break;
    out.received.append(buffer, static_cast<size_t>(n));
  }
  if (out.handshake && !out.received.empty() && !reply.empty())
    SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
  // Sends the closing alert without waiting for the client's.
  if (out.handshake) SSL_shutdown(ssl);
  SSL_free(ssl);
  ERR_clear_error();
  return out;
}

// Reads up to the blank line that ends an HTTP head, then sends response. Unlike TlsAccept, a
// timeout or disconnect before that makes the result false, yet *request still receives what had
// arrived. Body bytes read along with the head are kept in it too.
bool TlsExchange(int fd, SSL_CTX* context, const std::string& response, std::string* request, bool* handshook) {
  SSL* ssl = SSL_new(context);
  SSL_set_fd(ssl, fd);
  pollfd p{fd, POLLIN, 0};
  bool ok = poll(&p, 1, 10000) == 1 && SSL_accept(ssl) == 1;
  if (handshook != nullptr) *handshook = ok;
  std::string head;
  while (ok && head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    char buffer[2048];
    if (SSL_pending(ssl) == 0 && poll(&p, 1, 10000) != 1) {
      ok = false;
      break;
    }
    int n = SSL_read(ssl, buffer, sizeof buffer);
    if (n <= 0) {
      ok = false;
      break;
    }
    head.append(buffer, static_cast<size_t>(n));
  }
  // In the default mode SSL_write finishes only when everything is written, so any other count is
  // a failure.
  if (ok) ok = SSL_write(ssl, response.data(), static_cast<int>(response.size())) == static_cast<int>(response.size());
  if (ok) SSL_shutdown(ssl);
  SSL_free(ssl);
  if (request != nullptr) *request = head;
  return ok;
}

}  // namespace orvtest

// Certificates made at run time for TLS peers inside the tests: a CA written to a file
// that ORVNOTIFY_CA_FILE can name, and server contexts whose certificate is good (signed
// by that CA for localhost, 127.0.0.1 and ::1), self-signed, expired or for another host.
//
//   orvtest::TlsTestCA ca;             // ca.CaFile() to trust
//   orvtest::TlsExchange(fd, ca.Server(orvtest::TlsTestCA::kGood), "HTTP/1.1 200 OK...", &request);
#pragma once

#include <string>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace orvtest {

class TlsTestCA {
 public:
  enum Kind { kGood, kSelfSigned, kExpired, kOtherHost, kKinds };

  TlsTestCA();
  ~TlsTestCA();
  TlsTestCA(const TlsTestCA&) = delete;
  TlsTestCA& operator=(const TlsTestCA&) = delete;

  const std::string& CaFile() const { return m_caFile; }
  SSL_CTX* Server(Kind kind) const { return m_contexts[kind]; }
  // The good server, asking for a client certificate signed by this CA (and refusing a
  // handshake without one).
  SSL_CTX* ServerAskingForClient() const { return m_askingForClient; }
  // A client certificate named cn, signed by this CA, and its key, as PEM files.
  void WriteClientCredentials(const char* cn, const std::string& certFile, const std::string& keyFile) const;

 private:
  EVP_PKEY* m_caKey = nullptr;
  X509* m_caCert = nullptr;
  SSL_CTX* m_contexts[kKinds] = {};
  SSL_CTX* m_askingForClient = nullptr;
  std::string m_dir;
  std::string m_caFile;
};

// On an accepted connection: the TLS handshake, then reads one HTTP request head (up to
// the blank line, bounded) into *request and writes response. False when the handshake or
// the read failed (a client that refused the certificate closes during the handshake).
// handshook, when given, tells whether the handshake completed.
bool TlsExchange(int fd, SSL_CTX* context, const std::string& response, std::string* request,
                 bool* handshook = nullptr);

// The server's side of one connection: the handshake, then one line read inside TLS
// (bounded) and reply written. What the server saw: whether the handshake completed,
// OpenSSL's reason when it did not (a client's alert reads "... alert ..."), the bytes
// received inside TLS and the client certificate's common name, if one was sent.
struct TlsAcceptOutcome {
  bool handshake = false;
  std::string reason;
  std::string received;
  std::string clientName;
};
TlsAcceptOutcome TlsAccept(int fd, SSL_CTX* context, const std::string& reply = "ok\n");

}  // namespace orvtest

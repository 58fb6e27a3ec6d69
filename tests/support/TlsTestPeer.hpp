// The server side of TLS for scripted peers: a key and a certificate made here for
// localhost, 127.0.0.1 and ::1 (self-signed, so its PEM file is also the trust anchor the
// client is given), and one session over an accepted connection. Every read is bounded.
#pragma once

#include <string>

#include "support/TestEnv.hpp"

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace orvtest {

class TlsTestPeer {
 public:
  TlsTestPeer();
  ~TlsTestPeer();
  TlsTestPeer(const TlsTestPeer&) = delete;
  TlsTestPeer& operator=(const TlsTestPeer&) = delete;

  // The certificate as a PEM file, for ORVNOTIFY_CA_FILE.
  const std::string& CertificateFile() const { return m_certFile; }
  // Its private key as a PEM file, for servers of one's own.
  const std::string& KeyFile() const { return m_keyFile; }

  // One session at a time, over fd (a connection of a scripted server).
  bool Accept(int fd);
  std::string ReadLine();                               // up to and including LF; "" on failure
  std::string ReadUntil(const std::string& terminator);  // "" on failure
  bool Write(const std::string& bytes);
  void End();  // close_notify and free the session
  std::string Received() const { return m_received; }  // every byte read inside TLS

 private:
  TempDir m_dir;
  std::string m_certFile;
  std::string m_keyFile;
  SSL_CTX* m_context = nullptr;
  SSL* m_session = nullptr;
  std::string m_received;
};

}  // namespace orvtest

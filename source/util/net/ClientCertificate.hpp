// The client certificate (mutual TLS, RFC 8446 4.4.2) that TLS sessions made on this
// thread present when the server asks for one: a PEM certificate (with its chain) and its
// PEM private key, set for the length of one call by a ScopedClientCertificate. None by
// default. Thread-safe (each thread has its own).
#pragma once

#include <string>

struct ClientCertificate {
  std::string certFile;
  std::string keyFile;
};

// The innermost scope's certificate on this thread, or null.
const ClientCertificate* CurrentClientCertificate();

class ScopedClientCertificate {
 public:
  // An empty certFile keeps the setting as it is.
  ScopedClientCertificate(std::string certFile, std::string keyFile);
  ~ScopedClientCertificate();
  ScopedClientCertificate(const ScopedClientCertificate&) = delete;
  ScopedClientCertificate& operator=(const ScopedClientCertificate&) = delete;

 private:
  ClientCertificate m_certificate;
  const ClientCertificate* m_outer;
};

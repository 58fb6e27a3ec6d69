// OrvCertStore: where the trusted root certificates for TLS peer checks come from. The
// library's store is the system's default (the CA bundle of ca-certificates), or the PEM
// file named by ORVNOTIFY_CA_FILE, read each time a TLS context is made. A request's own
// CA file (its "cacert" field) replaces that setting for the calls of its thread while a
// ScopedCaFile lives. Thread-safe.
#pragma once

#include <string>

typedef struct ssl_ctx_st SSL_CTX;

// The CA file of the TLS peer checks made on this thread: the innermost ScopedCaFile's,
// else ORVNOTIFY_CA_FILE; null for the system store.
const char* TrustedCaFile();

class ScopedCaFile {
 public:
  explicit ScopedCaFile(std::string file);  // "" keeps the setting as it is
  ~ScopedCaFile();
  ScopedCaFile(const ScopedCaFile&) = delete;
  ScopedCaFile& operator=(const ScopedCaFile&) = delete;

 private:
  std::string m_file;
  const std::string* m_outer;
};

class OrvCertStore {
 public:
  // The store the HTTPS connection passes for every peer.
  static OrvCertStore* Trusted();
  // Loads the trusted certificates into the context; false when they cannot be loaded.
  bool loadInto(SSL_CTX* context) const;
};

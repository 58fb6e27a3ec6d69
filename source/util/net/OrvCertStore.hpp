// OrvCertStore: where the trusted root certificates for TLS peer checks come from. The
// library's store is the system's default (the CA bundle of ca-certificates), or the PEM
// file named by ORVNOTIFY_CA_FILE, read each time a TLS context is made. Thread-safe.
#pragma once

typedef struct ssl_ctx_st SSL_CTX;

class OrvCertStore {
 public:
  // The store the HTTPS connection passes for every peer.
  static OrvCertStore* Trusted();
  // Loads the trusted certificates into the context; false when they cannot be loaded.
  bool loadInto(SSL_CTX* context) const;
};

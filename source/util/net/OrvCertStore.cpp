// The library's trusted store: ORVNOTIFY_CA_FILE, else OpenSSL's default paths.
#include "source/util/net/OrvCertStore.hpp"

#include <openssl/ssl.h>

#include <cstdlib>

// Shares one stateless store, built on first use; each load reads the environment again.
OrvCertStore* OrvCertStore::Trusted() {
  static OrvCertStore store;
  return &store;
}

bool OrvCertStore::loadInto(SSL_CTX* context) const {
  const char* file = std::getenv("ORVNOTIFY_CA_FILE");
  // A named file that fails to load never falls back to the defaults.
  if (file != nullptr && *file != '\0') return SSL_CTX_load_verify_locations(context, file, nullptr) == 1;
  return SSL_CTX_set_default_verify_paths(context) == 1;
}

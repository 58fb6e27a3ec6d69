// The library's trusted store: ORVNOTIFY_CA_FILE, else OpenSSL's default paths.
#include "source/util/net/OrvCertStore.hpp"

#include <openssl/ssl.h>

#include <cstdlib>
#include <utility>

namespace {
// Points into the innermost live ScopedCaFile that named a file; null when there is none on this
// thread.
thread_local const std::string* t_callCaFile = nullptr;
}

const char* TrustedCaFile() {
  if (t_callCaFile != nullptr) return t_callCaFile->c_str();
  const char* file = std::getenv("ORVNOTIFY_CA_FILE");
  return file != nullptr && *file != '\0' ? file : nullptr;
}

ScopedCaFile::ScopedCaFile(std::string file) : m_file(std::move(file)), m_outer(t_callCaFile) {
  if (!m_file.empty()) t_callCaFile = &m_file;
}

// Scopes must end in reverse order on the thread that made them, or the pointer would outlive its
// string.
ScopedCaFile::~ScopedCaFile() { t_callCaFile = m_outer; }

OrvCertStore* OrvCertStore::Trusted() {
  static OrvCertStore store;
  return &store;
}

bool OrvCertStore::loadInto(SSL_CTX* context) const {
  const char* file = TrustedCaFile();
  // A named file that fails to load is an error, with no fallback to the system store.
  if (file != nullptr) return SSL_CTX_load_verify_locations(context, file, nullptr) == 1;
  return SSL_CTX_set_default_verify_paths(context) == 1;
}

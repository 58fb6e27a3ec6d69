// The trust store and the client credentials of a TLS context (OpenSSL 3).
#include "source/util/net/TrustStore.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/stat.h>

#include <cstdlib>

namespace orvtls {

namespace {

std::string FileKey(const std::string& file) {
  if (file.empty()) return "-";
  std::string key = file;
  struct stat st{};
  if (::stat(file.c_str(), &st) == 0)
    key += ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  return key;
}

bool Fail(std::string* reason, const std::string& text) {
  // OpenSSL's error queue belongs to the thread; entries left here could make a later
  // SSL_get_error on the same thread report a failure that is not its own.
  ERR_clear_error();
  *reason = text;
  return false;
}

}  // namespace

std::string CaFileFor(const net::TlsSettings& tls) {
  if (!tls.cacert.empty()) return tls.cacert;
  const char* file = std::getenv("ORVNOTIFY_CA_FILE");
  return file != nullptr ? file : "";
}

bool LoadInto(SSL_CTX* context, const net::TlsSettings& tls, std::string* reason) {
  const std::string ca = CaFileFor(tls);
  if (ca.empty() ? SSL_CTX_set_default_verify_paths(context) != 1
                 : SSL_CTX_load_verify_locations(context, ca.c_str(), nullptr) != 1)
    return Fail(reason, ca.empty() ? "the system's CA certificates could not be loaded"
                                   : "the CA certificates in " + ca + " could not be loaded");
  if (tls.cert.empty()) return true;
  const std::string& key = tls.key.empty() ? tls.cert : tls.key;
  // The certificate goes in before the key, since SSL_CTX_check_private_key compares the key with
  // the certificate already loaded.
  if (SSL_CTX_use_certificate_chain_file(context, tls.cert.c_str()) != 1)
    return Fail(reason, "the client certificate in " + tls.cert + " could not be loaded");
  if (SSL_CTX_use_PrivateKey_file(context, key.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(context) != 1)
    return Fail(reason, "the private key in " + key + " could not be loaded or does not match the certificate");
  return true;
}

// CaFileFor reads the environment on each call, so a changed ORVNOTIFY_CA_FILE leads to another
// key. With nothing configured the result is "ca=system|cert=-|key=-".
std::string SettingsKey(const net::TlsSettings& tls) {
  const std::string ca = CaFileFor(tls);
  return "ca=" + (ca.empty() ? std::string("system") : FileKey(ca)) + "|cert=" + FileKey(tls.cert) +
         "|key=" + FileKey(tls.key);
}

}  // namespace orvtls

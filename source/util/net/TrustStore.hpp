// What a TLS client context trusts and presents: the CA certificates that check the
// server (TlsSettings::cacert, else the file ORVNOTIFY_CA_FILE names, else the system's
// default store, the CA bundle of ca-certificates) and the client's certificate and key
// when the settings name them. Thread-safe.
#pragma once

#include <string>

#include "source/util/net/TlsSettings.hpp"

typedef struct ssl_ctx_st SSL_CTX;

namespace orvtls {

// The CA file in effect; "" for the system store.
std::string CaFileFor(const net::TlsSettings& tls);

// Loads the trusted certificates and the client credentials into context; false with
// *reason (the file that could not be read) when any fails.
bool LoadInto(SSL_CTX* context, const net::TlsSettings& tls, std::string* reason);

// What LoadInto would read, with each file's identity (inode, size, time), so that a
// context is made once per setting and a rewritten file is read again.
std::string SettingsKey(const net::TlsSettings& tls);

}  // namespace orvtls

// The process-wide TLS client contexts and their session cache. A context is made once
// per TLS setting (so the CA certificates are read once, not per connection), with TLS
// 1.2 as the minimum and the peer verified in the handshake (SSL_VERIFY_PEER); sessions
// are kept for resumption (RFC 8446 2.2, RFC 5077) under the setting, the host name
// proven and the port, a bounded number of them. Thread-safe.
#pragma once

#include <string>

#include "source/util/net/TlsSettings.hpp"

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_session_st SSL_SESSION;
typedef struct ssl_st SSL;

namespace orvtls {

constexpr int kMaxSessions = 64;  // resumable sessions kept across all servers
constexpr int kMaxContexts = 4;   // TLS settings kept at once

// Called by OpenSSL for every new session of a connection made from a shared context;
// returns 1 when it kept the reference.
using NewSessionCallback = int (*)(SSL* connection, SSL_SESSION* session);

// A context for the settings with one reference for the caller to free, or null with
// *reason when it cannot be made or its certificates cannot be loaded. The key written
// to *cacheKey scopes sessions to these settings.
SSL_CTX* AcquireContext(const net::TlsSettings& tls, NewSessionCallback onNewSession, std::string* cacheKey,
                        std::string* reason);

// The kept session for key, with a reference for the caller to free, or null.
SSL_SESSION* TakeSession(const std::string& key);
// Keeps session (takes the caller's reference) under key, the oldest one going when full.
void KeepSession(const std::string& key, SSL_SESSION* session);
// Resumption on or off for the whole process (on by default; the benchmarks compare both).
void SetResumption(bool enabled);
bool ResumptionEnabled();

}  // namespace orvtls

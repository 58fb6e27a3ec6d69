// Why the last TLS handshake of this thread failed, in words a person can act on: "the
// TLS handshake timed out", or OpenSSL's verification reason ("unable to get local
// issuer certificate"). The result code says what failed; this says why. Read through
// ORVNotifyLastTlsError; each handshake clears it first.
#pragma once

#include <string>

namespace net {

void NoteTlsFailure(const std::string& reason);
const std::string& LastTlsFailure();

}  // namespace net

// Caps of the HTTP client (RFC 9110, RFC 9112): every buffer that grows with what a peer
// sends, and every loop that a peer could keep going, is bounded here.
#pragma once

namespace httplimits {

// Status, header, chunk-size and trailer lines; a line this long is refused.
constexpr int kLineCapacity = 8192;
// Header (or trailer) lines in one response.
constexpr int kMaxHeaderLines = 256;
// Default ceiling of a response body kept in memory; bytes beyond it are read and dropped.
constexpr int kBodyCeiling = 65536;
// Bytes of one response body consumed from the wire, kept or dropped; a peer that sends
// more is cut off, so a body without end cannot hold the caller.
constexpr long long kMaxWireBody = 16LL * 1024 * 1024;
// Body growth steps: requests in 256-byte, responses in 1024-byte units.
constexpr int kRequestBodyStep = 256;
constexpr int kResponseBodyStep = 1024;
// Largest request body the caller may hand over.
constexpr int kMaxRequestBody = 64 * 1024 * 1024;
// Scratch buffer for bytes that are skipped.
constexpr int kSkipPiece = 2048;
// Redirects followed in a row by one sendRequest.
constexpr int kMaxRedirects = 20;
// Authentication answers (401 and 407, all legs) within one exchange.
constexpr int kMaxAuthRounds = 8;
// Cookies kept by one connection's jar; further ones are refused.
constexpr int kMaxCookies = 128;

}  // namespace httplimits

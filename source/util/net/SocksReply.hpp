// The replies of a SOCKS proxy, judged apart from the socket that reads them (SOCKS 4;
// RFC 1928 for SOCKS 5, RFC 1929 for its login):
//
//   SOCKS4 reply    | VN=0 (or 4) | CD (90 granted, 91 rejected, 92, 93) | 6 bytes |
//   SOCKS5 method   | VER=5 | METHOD |
//   SOCKS5 login    | VER=1 | STATUS (0 success) |
//   SOCKS5 reply    | 5 | REP | RSV | ATYP | BND.ADDR (4, 16 or 1+n) | BND.PORT(2) |
#pragma once

#include <cstddef>
#include <cstdint>

namespace socks {

constexpr size_t kV4ReplyLength = 8;
constexpr size_t kV5ReplyHead = 4;  // VER REP RSV ATYP
constexpr size_t kV5ReplyMax = kV5ReplyHead + 1 + 255 + 2;
enum : uint8_t { kMethodNone = 0, kMethodLogin = 2 };

// The size of a whole SOCKS 5 reply from the bytes received of it so far: the head, then
// the bound address its type calls for (a domain name's length byte first) and the
// port. 0 for an address type this client does not know.
size_t V5ReplySize(const uint8_t* received, size_t length);

// 0 when a connect reply (its first two bytes) grants the connection, else OrvSocket's
// internal code for the refusal: the reply table of the version (4 or 5).
int ReplyError(int version, const uint8_t* reply, size_t length);

// The method a SOCKS 5 proxy chose (kMethodNone or kMethodLogin), or -1 for a reply that
// is not SOCKS 5 or names another method.
int ChosenMethod(const uint8_t* reply, size_t length);

// Whether a RFC 1929 status reply accepts the login.
bool LoginAccepted(const uint8_t* reply, size_t length);

}  // namespace socks

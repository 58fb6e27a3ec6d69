// The pieces of NTLMSSP messages that versions 1 and 2 write alike (MS-NLMP 2.2): the
// signature, the fixed header sizes, security buffers { uint16 length, uint16 max length,
// uint32 offset }, UTF-16LE names, and a message built into a string of its exact size.
#pragma once

#include <openssl/crypto.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "source/util/wire/WireWriter.hpp"

namespace ntlm {

inline constexpr char kSignature[8] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', '\0'};
inline constexpr size_t kNegotiateHeader = 32;     // type 1 up to its payload, without Version
inline constexpr size_t kNegotiateWithVersion = 40;  // type 1 with its (zero) Version field
inline constexpr size_t kAuthenticateHeader = 64;  // type 3 up to its payload

// NTLMSSP_NEGOTIATE_ flags (MS-NLMP 2.2.2.5).
inline constexpr uint32_t kFlagUnicode = 0x00000001, kFlagOem = 0x00000002, kFlagRequestTarget = 0x00000004,
                          kFlagNtlm = 0x00000200, kFlagDomainSupplied = 0x00001000,
                          kFlagWorkstationSupplied = 0x00002000, kFlagAlwaysSign = 0x00008000,
                          kFlagExtendedSessionSecurity = 0x00080000, kFlagTargetInfo = 0x00800000;

// Where a field of the payload is.
inline void PutSecurityBuffer(wire::WireWriter& out, size_t length, size_t offset) {
  out.LE16(static_cast<uint16_t>(length));
  out.LE16(static_cast<uint16_t>(length));
  out.LE32(static_cast<uint32_t>(offset));
}

// ASCII letters upper-cased, everything else as it is.
inline std::string Upper(const std::string& s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Each byte as a UTF-16LE unit (the names are ASCII).
inline std::string Widen(const std::string& s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (char c : s) {
    out += c;
    out += '\0';
  }
  return out;
}

// The message written into a string of its exact size; empty (and the bytes wiped) if
// the sizes disagree.
template <typename Write>
std::string Message(size_t size, Write write) {
  std::string m(size, '\0');
  wire::WireWriter out(&m[0], m.size());
  write(out);
  if (out.Ok() && out.Length() == m.size()) return m;
  OPENSSL_cleanse(&m[0], m.size());
  return std::string();
}

}  // namespace ntlm

// NTLM version 1 messages and responses, little-endian, security buffers of
// { uint16 length, uint16 max length, uint32 offset }:
//
//   type 1: "NTLMSSP\0" | 1 | flags 0x0000B203 | domain buf | workstation buf | ws | domain
//   type 3: "NTLMSSP\0" | 3 | LM buf | NT buf | domain buf | user buf | ws buf |
//           session key buf | flags 0x00008201 | domain, user, ws (UTF-16LE) | LM | NT
//
// LM hash: DES("KGS!@#$%") under the two halves of the upper-cased, 14-byte password.
// NT hash: MD4 of the password as UTF-16LE. Response: DES of the challenge under the three
// 7-byte thirds of the hash padded to 21 bytes.
#include "source/util/http/NtlmV1.hpp"

// Single DES in ECB mode is what NTLMv1 is made of; OpenSSL 3 keeps it deprecated.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/des.h>

#include <cstring>

#include "source/util/crypto/Digest.hpp"
#include "source/util/http/NtlmWire.hpp"
#include "source/util/wire/WireWriter.hpp"

namespace ntlm {
namespace v1 {

namespace {

constexpr size_t kResponseLength = 24;  // each of the LM and NT responses
constexpr uint32_t kNegotiateFlags = kFlagUnicode | kFlagOem | kFlagNtlm | kFlagDomainSupplied |
                                     kFlagWorkstationSupplied | kFlagAlwaysSign;  // 0x0000B203
constexpr uint32_t kAuthenticateFlags = kFlagUnicode | kFlagNtlm | kFlagAlwaysSign;  // 0x00008201

void PutText(wire::WireWriter& out, const std::string& text) { out.Bytes(text.data(), text.size()); }

void DesEncrypt(const uint8_t seven[7], const uint8_t data[8], uint8_t out[8]) {
  DES_cblock key;
  DesKey(seven, key);
  DES_set_odd_parity(&key);
  DES_key_schedule schedule;
  DES_set_key_unchecked(&key, &schedule);
  DES_cblock in;
  std::memcpy(in, data, 8);
  DES_cblock result;
  DES_ecb_encrypt(&in, &result, &schedule, DES_ENCRYPT);
  std::memcpy(out, result, 8);
  OPENSSL_cleanse(&schedule, sizeof schedule);
  OPENSSL_cleanse(key, sizeof key);
}

}  // namespace

void DesKey(const uint8_t b[7], uint8_t k[8]) {
  k[0] = b[0];
  k[1] = static_cast<uint8_t>((b[0] << 7) | (b[1] >> 1));
  k[2] = static_cast<uint8_t>((b[1] << 6) | (b[2] >> 2));
  k[3] = static_cast<uint8_t>((b[2] << 5) | (b[3] >> 3));
  k[4] = static_cast<uint8_t>((b[3] << 4) | (b[4] >> 4));
  k[5] = static_cast<uint8_t>((b[4] << 3) | (b[5] >> 5));
  k[6] = static_cast<uint8_t>((b[5] << 2) | (b[6] >> 6));
  k[7] = static_cast<uint8_t>(b[6] << 1);
}

void LmHash(const std::string& password, uint8_t hash[16]) {
  uint8_t key[14] = {0};
  std::string upper = Upper(password.substr(0, 14));
  std::memcpy(key, upper.data(), upper.size());
  static const uint8_t kMagic[8] = {'K', 'G', 'S', '!', '@', '#', '$', '%'};
  DesEncrypt(key, kMagic, hash);
  DesEncrypt(key + 7, kMagic, hash + 8);
  OPENSSL_cleanse(key, sizeof key);
}

void NtHash(const std::string& password, uint8_t hash[16]) {
  std::string wide = Widen(password);
  MD4Digest(wide.data(), wide.size(), hash);
  OPENSSL_cleanse(&wide[0], wide.size());
}

void Response(const uint8_t hash[16], const uint8_t challenge[8], uint8_t response[24]) {
  uint8_t padded[21] = {0};
  std::memcpy(padded, hash, 16);
  DesEncrypt(padded, challenge, response);
  DesEncrypt(padded + 7, challenge, response + 8);
  DesEncrypt(padded + 14, challenge, response + 16);
  OPENSSL_cleanse(padded, sizeof padded);
}

std::string NegotiateMessage(const std::string& domain, const std::string& workstation) {
  std::string d = Upper(domain), w = Upper(workstation);
  return Message(kNegotiateHeader + w.size() + d.size(), [&](wire::WireWriter& out) {
    out.Bytes(kSignature, sizeof kSignature);
    out.LE32(1);
    out.LE32(kNegotiateFlags);
    PutSecurityBuffer(out, d.size(), kNegotiateHeader + w.size());
    PutSecurityBuffer(out, w.size(), kNegotiateHeader);
    PutText(out, w);
    PutText(out, d);
  });
}

std::string AuthenticateMessage(const std::string& domain, const std::string& user, const std::string& workstation,
                                const std::string& password, const uint8_t challenge[8]) {
  std::string d = Widen(domain), u = Widen(user), w = Widen(workstation);
  size_t names = d.size() + u.size() + w.size();
  uint8_t hash[16], lm[kResponseLength], nt[kResponseLength];
  LmHash(password, hash);
  Response(hash, challenge, lm);
  NtHash(password, hash);
  Response(hash, challenge, nt);
  OPENSSL_cleanse(hash, sizeof hash);
  const size_t payload = kAuthenticateHeader + names;  // the names, then LM and NT
  return Message(payload + 2 * kResponseLength, [&](wire::WireWriter& out) {
    out.Bytes(kSignature, sizeof kSignature);
    out.LE32(3);
    PutSecurityBuffer(out, kResponseLength, payload);
    PutSecurityBuffer(out, kResponseLength, payload + kResponseLength);
    PutSecurityBuffer(out, d.size(), kAuthenticateHeader);
    PutSecurityBuffer(out, u.size(), kAuthenticateHeader + d.size());
    PutSecurityBuffer(out, w.size(), kAuthenticateHeader + d.size() + u.size());
    PutSecurityBuffer(out, 0, payload + 2 * kResponseLength);  // no session key
    out.LE32(kAuthenticateFlags);
    PutText(out, d);
    PutText(out, u);
    PutText(out, w);
    out.Bytes(lm, sizeof lm);
    out.Bytes(nt, sizeof nt);
  });
}

}  // namespace v1
}  // namespace ntlm

// NTLM version 1 (the NTLM authentication protocol, NTLMSSP; version 2 is in
// HttpAuthNTLMv2.cpp) and the scheme's two legs: little-endian numbers,
// security buffers of { uint16 length, uint16 max length, uint32 offset }.
//
//   type 1: "NTLMSSP\0" | 1 | flags 0x0000B203 | domain buf | workstation buf | ws | domain
//   type 2: "NTLMSSP\0" | 2 | target name buf | flags | server challenge (8, offset 24) | ...
//   type 3: "NTLMSSP\0" | 3 | LM buf | NT buf | domain buf | user buf | ws buf |
//           session key buf | flags 0x00008201 | domain, user, ws (UTF-16LE) | LM | NT
//
// LM hash: DES("KGS!@#$%") under the two halves of the upper-cased, 14-byte password.
// NT hash: MD4 of the password as UTF-16LE. Response: DES of the challenge under the three
// 7-byte thirds of the hash padded to 21 bytes.
#include "source/util/http/HttpAuthNTLM.hpp"

// Single DES in ECB mode is what NTLMv1 is made of; OpenSSL 3 keeps it deprecated.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/des.h>

#include <cctype>
#include <cstring>
#include <vector>

#include "source/util/text/Base64.hpp"
#include "source/util/crypto/Digest.hpp"
#include "source/util/http/HttpRequest.hpp"
#include "source/util/http/HttpResponse.hpp"
#include "source/util/http/NtlmWire.hpp"
#include "source/util/wire/WireReader.hpp"
#include "source/util/wire/WireWriter.hpp"

namespace {

using ntlm::kAuthenticateHeader;
using ntlm::kNegotiateHeader;
using ntlm::kSignature;
using ntlm::Message;
using ntlm::PutSecurityBuffer;
using ntlm::Upper;
using ntlm::Widen;

constexpr size_t kResponseLength = 24;      // each of the LM and NT responses
constexpr size_t kMaxChallengeMessage = 4096;  // a type 2 message, decoded

void PutText(wire::WireWriter& out, const std::string& text) { out.Bytes(text.data(), text.size()); }



}  // namespace

void OrvNTLMAuthenticator::DesKey(const uint8_t b[7], uint8_t k[8]) {
  k[0] = b[0];
  k[1] = static_cast<uint8_t>((b[0] << 7) | (b[1] >> 1));
  k[2] = static_cast<uint8_t>((b[1] << 6) | (b[2] >> 2));
  k[3] = static_cast<uint8_t>((b[2] << 5) | (b[3] >> 3));
  k[4] = static_cast<uint8_t>((b[3] << 4) | (b[4] >> 4));
  k[5] = static_cast<uint8_t>((b[4] << 3) | (b[5] >> 5));
  k[6] = static_cast<uint8_t>((b[5] << 2) | (b[6] >> 6));
  k[7] = static_cast<uint8_t>(b[6] << 1);
}

namespace {
void DesEncrypt(const uint8_t seven[7], const uint8_t data[8], uint8_t out[8]) {
  DES_cblock key;
  OrvNTLMAuthenticator::DesKey(seven, key);
  DES_set_odd_parity(&key);
  DES_key_schedule schedule;
  DES_set_key_unchecked(&key, &schedule);
  DES_cblock in;
  memcpy(in, data, 8);
  DES_cblock result;
  DES_ecb_encrypt(&in, &result, &schedule, DES_ENCRYPT);
  memcpy(out, result, 8);
  OPENSSL_cleanse(&schedule, sizeof schedule);
  OPENSSL_cleanse(key, sizeof key);
}
}  // namespace

void OrvNTLMAuthenticator::LmHash(const std::string& password, uint8_t hash[16]) {
  uint8_t key[14] = {0};
  std::string upper = Upper(password.substr(0, 14));
  memcpy(key, upper.data(), upper.size());
  static const uint8_t kMagic[8] = {'K', 'G', 'S', '!', '@', '#', '$', '%'};
  DesEncrypt(key, kMagic, hash);
  DesEncrypt(key + 7, kMagic, hash + 8);
  OPENSSL_cleanse(key, sizeof key);
}

void OrvNTLMAuthenticator::NtHash(const std::string& password, uint8_t hash[16]) {
  std::string wide = Widen(password);
  MD4Digest(wide.data(), wide.size(), hash);
  OPENSSL_cleanse(&wide[0], wide.size());
}

void OrvNTLMAuthenticator::Response(const uint8_t hash[16], const uint8_t challenge[8], uint8_t response[24]) {
  uint8_t padded[21] = {0};
  memcpy(padded, hash, 16);
  DesEncrypt(padded, challenge, response);
  DesEncrypt(padded + 7, challenge, response + 8);
  DesEncrypt(padded + 14, challenge, response + 16);
}

std::string OrvNTLMAuthenticator::NegotiateMessage(const std::string& domain, const std::string& workstation) {
  std::string d = Upper(domain), w = Upper(workstation);
  return Message(kNegotiateHeader + w.size() + d.size(), [&](wire::WireWriter& out) {
    out.Bytes(kSignature, sizeof kSignature);
    out.LE32(1);
    out.LE32(0x0000B203);
    PutSecurityBuffer(out, d.size(), kNegotiateHeader + w.size());
    PutSecurityBuffer(out, w.size(), kNegotiateHeader);
    PutText(out, w);
    PutText(out, d);
  });
}

std::string OrvNTLMAuthenticator::AuthenticateMessage(const std::string& domain, const std::string& user,
                                                      const std::string& workstation, const std::string& password,
                                                      const uint8_t challenge[8]) {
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
    out.LE32(0x00008201);
    PutText(out, d);
    PutText(out, u);
    PutText(out, w);
    out.Bytes(lm, sizeof lm);
    out.Bytes(nt, sizeof nt);
  });
}

bool OrvNTLMAuthenticator::ServerChallenge(const unsigned char* message, int length, uint8_t challenge[8]) {
  // Signature, type 2, target name buffer, flags, and the challenge at offset 24: the
  // first 32 bytes must be there.
  if (message == nullptr || length < 0) return false;
  wire::WireReader in(message, static_cast<size_t>(length));
  const uint8_t* signature = in.Bytes(sizeof kSignature);
  uint32_t type = in.LE32();
  in.Skip(8);  // target name
  in.LE32();   // flags
  const uint8_t* serverChallenge = in.Bytes(8);
  if (!in.Ok() || memcmp(signature, kSignature, sizeof kSignature) != 0 || type != 2) return false;
  memcpy(challenge, serverChallenge, 8);
  return true;
}

int OrvNTLMAuthenticator::authenticate(CHttpRequest& request, const CHttpResponse& response, const char* user,
                                       const char* password) {
  if (!response.isComplete()) return AUTH_CANNOT;
  const char* challengeName = nullptr;
  const char* answerName = nullptr;
  if (!fieldNames(response, challengeName, answerName)) return AUTH_DONE;
  CByteString challenge;
  if (!findChallenge(response, challengeName, challenge) || user == nullptr || password == nullptr) return AUTH_CANNOT;
  std::string name(user), domain("domain"), account(user);
  size_t backslash = name.find('\\');
  if (backslash != std::string::npos) {
    domain = name.substr(0, backslash);
    account = name.substr(backslash + 1);
  }
  const std::string workstation;
  CByteString data = challenge.Mid(4);
  data.Trim();
  std::string message;
  int result;
  const bool v1 = VersionOneRequested();
  if (data.IsEmpty()) {
    message = Base64Of(v1 ? NegotiateMessage(domain, workstation) : NegotiateMessageV2(domain, workstation));
    result = AUTH_CONTINUE;
  } else {
    // A challenge message larger than this is refused rather than read in part.
    std::vector<unsigned char> decoded(kMaxChallengeMessage);
    int n = Base64Decode(data, decoded.data(), data.GetLength(), static_cast<int>(decoded.size()));
    Challenge parsed;
    if (!ParseChallenge(decoded.data(), n, &parsed)) return AUTH_CANNOT;
    // NTOWFv2 hashes the domain as written, and callers may have lower-cased the whole
    // login (the web channel does): the NetBIOS form, upper case, is what servers store.
    message = Base64Of(v1 ? AuthenticateMessage(domain, account, workstation, password, parsed.serverChallenge)
                          : AuthenticateMessageV2(Upper(domain), account, workstation, password, parsed));
    result = AUTH_DONE;
  }
  if (message.empty()) return AUTH_CANNOT;
  CByteString value("NTLM ");
  value += message.c_str();
  if (!request.setHeader(answerName, value)) return AUTH_CANNOT;
  return result;
}

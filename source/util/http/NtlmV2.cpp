// NTLMv2 and LMv2 responses (MS-NLMP 3.3.2) with extended session security.
//
//   type 1   = "NTLMSSP\0" | 1 | flags | domain buf (0, at 40) | workstation buf (0, at 40)
//              | version (8 zero bytes: NEGOTIATE_VERSION unset)
//   NTOWFv2  = HMAC-MD5(MD4(UNICODE(password)), UNICODE(upper(user) + domain))
//   temp     = 01 01 | Z(6) | time (8, little-endian) | client challenge (8) | Z(4)
//              | target info (AV pairs, MsvAvEOL last) | Z(4)
//   NTLMv2   = HMAC-MD5(NTOWFv2, server challenge | temp) | temp
//   LMv2     = HMAC-MD5(NTOWFv2, server challenge | client challenge) | client challenge
#include "source/util/http/NtlmV2.hpp"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <chrono>
#include <cstring>

#include "source/util/crypto/Digest.hpp"
#include "source/util/http/NtlmV1.hpp"
#include "source/util/http/NtlmWire.hpp"
#include "source/util/wire/WireWriter.hpp"

namespace ntlm {
namespace v2 {

namespace {

constexpr size_t kLmResponse = 24;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr uint64_t kEpochDelta = 11644473600ULL;

uint64_t FileTimeNow() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ticks = std::chrono::duration_cast<std::chrono::microseconds>(since).count() * 10;
  return static_cast<uint64_t>(ticks) + kEpochDelta * 10000000ULL;
}

}  // namespace

void NtOwfV2(const std::string& password, const std::string& user, const std::string& domain, uint8_t key[16]) {
  uint8_t ntHash[16];
  v1::NtHash(password, ntHash);
  const std::string identity = Widen(Upper(user) + domain);
  HmacMD5(identity.data(), identity.size(), ntHash, sizeof ntHash, key);
  OPENSSL_cleanse(ntHash, sizeof ntHash);
}

void Responses(const uint8_t key[16], const Challenge& challenge, uint64_t time, const uint8_t clientChallenge[8],
               std::string* lm, std::string* nt) {
  std::string temp = Message(28 + challenge.targetInfo.size() + 4, [&](wire::WireWriter& out) {
    out.U8(1);
    out.U8(1);
    out.Zeros(6);
    out.LE32(static_cast<uint32_t>(time));
    out.LE32(static_cast<uint32_t>(time >> 32));
    out.Bytes(clientChallenge, 8);
    out.Zeros(4);
    out.Bytes(challenge.targetInfo.data(), challenge.targetInfo.size());
    out.Zeros(4);
  });
  std::string proofInput(reinterpret_cast<const char*>(challenge.serverChallenge), 8);
  proofInput += temp;
  uint8_t proof[16];
  HmacMD5(proofInput.data(), proofInput.size(), key, 16, proof);
  *nt = std::string(reinterpret_cast<const char*>(proof), sizeof proof) + temp;
  std::string lmInput(reinterpret_cast<const char*>(challenge.serverChallenge), 8);
  lmInput.append(reinterpret_cast<const char*>(clientChallenge), 8);
  uint8_t lmProof[16];
  HmacMD5(lmInput.data(), lmInput.size(), key, 16, lmProof);
  *lm = std::string(reinterpret_cast<const char*>(lmProof), sizeof lmProof) +
        std::string(reinterpret_cast<const char*>(clientChallenge), 8);
}

std::string NegotiateMessage() {
  // No NEGOTIATE_OEM_DOMAIN_SUPPLIED nor _WORKSTATION_SUPPLIED: their fields are empty and
  // point at where the payload would start (MS-NLMP 2.2.1.1). With the Version field the
  // message is 40 bytes, which some servers require of it.
  const uint32_t flags =
      kFlagUnicode | kFlagOem | kFlagRequestTarget | kFlagNtlm | kFlagAlwaysSign | kFlagExtendedSessionSecurity;
  return Message(kNegotiateWithVersion, [&](wire::WireWriter& out) {
    out.Bytes(kSignature, sizeof kSignature);
    out.LE32(1);
    out.LE32(flags);
    PutSecurityBuffer(out, 0, kNegotiateWithVersion);
    PutSecurityBuffer(out, 0, kNegotiateWithVersion);
    out.Zeros(8);  // version
  });
}

std::string AuthenticateMessage(const std::string& domain, const std::string& user, const std::string& workstation,
                                const std::string& password, const Challenge& challenge, const uint64_t* fixedTime,
                                const uint8_t* clientChallenge) {
  uint8_t client[8];
  if (clientChallenge != nullptr) {
    std::memcpy(client, clientChallenge, sizeof client);
  } else if (RAND_bytes(client, sizeof client) != 1) {
    return std::string();
  }
  uint64_t serverTime = 0;
  const bool stamped = FindTimestamp(challenge.targetInfo, &serverTime);
  const uint64_t time = fixedTime != nullptr ? *fixedTime : stamped ? serverTime : FileTimeNow();
  uint8_t key[16];
  NtOwfV2(password, user, domain, key);
  std::string lm, nt;
  Responses(key, challenge, time, client, &lm, &nt);
  OPENSSL_cleanse(key, sizeof key);
  // With the server's time stamp the LMv2 response is left out (MS-NLMP 3.1.5.1.2).
  if (stamped) lm.assign(kLmResponse, '\0');
  const std::string d = Widen(domain), u = Widen(user), w = Widen(workstation);
  const size_t names = d.size() + u.size() + w.size();
  const size_t payload = kAuthenticateHeader + names;
  uint32_t flags = kFlagUnicode | kFlagRequestTarget | kFlagNtlm | kFlagAlwaysSign | kFlagExtendedSessionSecurity;
  if (!challenge.targetInfo.empty()) flags |= kFlagTargetInfo;
  std::string message = Message(payload + lm.size() + nt.size(), [&](wire::WireWriter& out) {
    out.Bytes(kSignature, sizeof kSignature);
    out.LE32(3);
    PutSecurityBuffer(out, lm.size(), payload);
    PutSecurityBuffer(out, nt.size(), payload + lm.size());
    PutSecurityBuffer(out, d.size(), kAuthenticateHeader);
    PutSecurityBuffer(out, u.size(), kAuthenticateHeader + d.size());
    PutSecurityBuffer(out, w.size(), kAuthenticateHeader + d.size() + u.size());
    PutSecurityBuffer(out, 0, payload + lm.size() + nt.size());  // no session key exchange
    out.LE32(flags);
    out.Bytes(d.data(), d.size());
    out.Bytes(u.data(), u.size());
    out.Bytes(w.data(), w.size());
    out.Bytes(lm.data(), lm.size());
    out.Bytes(nt.data(), nt.size());
  });
  OPENSSL_cleanse(&nt[0], nt.size());
  return message;
}

}  // namespace v2
}  // namespace ntlm

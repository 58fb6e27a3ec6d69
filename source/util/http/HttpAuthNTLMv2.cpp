// NTLMv2 and LMv2 responses (MS-NLMP 3.3.2) with extended session security.
//
//   type 2 (read): "NTLMSSP\0" | 2 | target name buf (12) | flags (20) | server challenge (24)
//                  | reserved (32) | target info buf (40) | ... payload
//   NTOWFv2  = HMAC-MD5(MD4(UNICODE(password)), UNICODE(upper(user) + domain))
//   temp     = 01 01 | Z(6) | time (8, little-endian) | client challenge (8) | Z(4)
//              | target info (AV pairs, MsvAvEOL last) | Z(4)
//   NTLMv2   = HMAC-MD5(NTOWFv2, server challenge | temp) | temp
//   LMv2     = HMAC-MD5(NTOWFv2, server challenge | client challenge) | client challenge
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "source/util/crypto/Digest.hpp"
#include "source/util/http/HttpAuthNTLM.hpp"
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

// Builds the two client messages of an NTLMv2 exchange and reads the server's challenge that comes
// between them. ParseChallenge copies the server challenge, flags and target information out of
// the type 2 message. AuthenticateMessageV2 then picks a time and a client challenge, derives the
// key with NtOwfV2, has ResponsesV2 compute both responses and lays out the type 3 message. Data
// passes through arguments and out parameters here, so the caller carries the Challenge from one
// step to the next. The password hash and the derived key are wiped from their local arrays after
// use.
constexpr size_t kLmResponse = 24;
constexpr uint16_t kAvEol = 0;
constexpr uint16_t kAvTimestamp = 7;

// NTLMSSP_NEGOTIATE_ flags.
constexpr uint32_t kUnicode = 0x00000001, kOem = 0x00000002, kRequestTarget = 0x00000004, kNtlm = 0x00000200,
                   kDomainSupplied = 0x00001000, kWorkstationSupplied = 0x00002000, kAlwaysSign = 0x00008000,
                   kExtendedSessionSecurity = 0x00080000, kTargetInfo = 0x00800000;

// Seconds from 1601-01-01 to 1970-01-01.
constexpr uint64_t kEpochDelta = 11644473600ULL;



// The time stamp among the AV pairs, if the server sent one.
bool FindTimestamp(const std::string& targetInfo, uint64_t* time) {
  // Each pair is an id (2 bytes), a length (2 bytes) and the value. A list without an end marker
  // stops when the reader runs out, and then counts as having no time stamp.
  wire::WireReader in(reinterpret_cast<const uint8_t*>(targetInfo.data()), targetInfo.size());
  for (;;) {
    uint16_t id = in.LE16();
    uint16_t length = in.LE16();
    const uint8_t* value = in.Bytes(length);
    // Tested before value is touched, since the length comes from the server and may reach past
    // the data.
    if (!in.Ok() || id == kAvEol) return false;
    if (id == kAvTimestamp && length == 8) {
      uint64_t t = 0;
      // Starts at the last byte because the value is little-endian: 01 02 followed by six zero
      // bytes gives 0x0201.
      for (int i = 7; i >= 0; --i) t = (t << 8) | value[i];
      *time = t;
      return true;
    }
  }
}

uint64_t FileTimeNow() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  // Microseconds times ten are ticks of 100 ns, the unit of the time field. One second after the
  // 1970 epoch is 10000000 here and 116444736010000000 once the shift to 1601 is added.
  auto ticks = std::chrono::duration_cast<std::chrono::microseconds>(since).count() * 10;
  return static_cast<uint64_t>(ticks) + kEpochDelta * 10000000ULL;
}

}  // namespace

bool OrvNTLMAuthenticator::VersionOneRequested() {
  // Only the exact value 1 turns this on; an unset variable, an empty one or "true" does not.
  const char* v1 = std::getenv("ORVNOTIFY_NTLM_V1");
  return v1 != nullptr && std::strcmp(v1, "1") == 0;
}

bool OrvNTLMAuthenticator::ParseChallenge(const unsigned char* message, int length, Challenge* out) {
  if (message == nullptr || length < 0) return false;
  wire::WireReader in(message, static_cast<size_t>(length));
  const uint8_t* signature = in.Bytes(sizeof kSignature);
  uint32_t type = in.LE32();
  in.Skip(8);  // target name
  uint32_t flags = in.LE32();
  const uint8_t* serverChallenge = in.Bytes(8);
  in.Skip(8);  // reserved
  // Nothing has been written to out up to here. Ok must be tested first, because signature and
  // serverChallenge can only be read if all the fixed fields were present.
  if (!in.Ok() || std::memcmp(signature, kSignature, sizeof kSignature) != 0 || type != 2) return false;
  std::memcpy(out->serverChallenge, serverChallenge, 8);
  out->flags = flags;
  out->targetInfo.clear();
  // A short message (NTLMv1 servers) ends before the target information.
  uint16_t infoLength = in.LE16();
  in.LE16();
  uint32_t infoOffset = in.LE32();
  // The target information stays empty in this case, so AuthenticateMessageV2 leaves out
  // kTargetInfo and finds no server time.
  if (!in.Ok()) return true;
  // The offset is tested first so that the subtraction cannot wrap. With length 60 and offset 48,
  // an infoLength of 12 passes and 13 is refused.
  if (infoOffset > static_cast<uint32_t>(length) || infoLength > static_cast<uint32_t>(length) - infoOffset)
    return false;
  out->targetInfo.assign(reinterpret_cast<const char*>(message) + infoOffset, infoLength);
  return true;
}

void OrvNTLMAuthenticator::NtOwfV2(const std::string& password, const std::string& user, const std::string& domain,
                                   uint8_t key[16]) {
  uint8_t ntHash[16];
  NtHash(password, ntHash);
  // Only the user name is put in upper case; the domain goes in as given. User "bob" with domain
  // "Corp" gives "BOBCorp" before widening.
  const std::string identity = Widen(Upper(user) + domain);
  HmacMD5(identity.data(), identity.size(), ntHash, sizeof ntHash, key);
  OPENSSL_cleanse(ntHash, sizeof ntHash);
}

void OrvNTLMAuthenticator::ResponsesV2(const uint8_t key[16], const Challenge& challenge, uint64_t time,
                                       const uint8_t clientChallenge[8], std::string* lm, std::string* nt) {
  // The fixed part before the target information is 1 + 1 + 6 + 8 + 8 + 4 = 28 bytes, and 4 zero
  // bytes follow it.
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
  // The server challenge goes into the hash but not into the response: nt carries only the 16-byte
  // proof and temp, from which the server can repeat the calculation.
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

std::string OrvNTLMAuthenticator::NegotiateMessageV2(const std::string& domain, const std::string& workstation) {
  std::string d = Upper(domain), w = Upper(workstation);
  const uint32_t flags =
      kUnicode | kOem | kRequestTarget | kNtlm | kDomainSupplied | kWorkstationSupplied | kAlwaysSign |
      kExtendedSessionSecurity;
  return Message(kNegotiateHeader + w.size() + d.size(), [&](wire::WireWriter& out) {
    out.Bytes(kSignature, sizeof kSignature);
    out.LE32(1);
    out.LE32(flags);
    // The header names the domain first, but the workstation comes first in the payload, so the
    // domain's offset has to skip w.size() bytes.
    PutSecurityBuffer(out, d.size(), kNegotiateHeader + w.size());
    PutSecurityBuffer(out, w.size(), kNegotiateHeader);
    out.Bytes(w.data(), w.size());
    out.Bytes(d.data(), d.size());
  });
}

std::string OrvNTLMAuthenticator::AuthenticateMessageV2(const std::string& domain, const std::string& user,
                                                        const std::string& workstation, const std::string& password,
                                                        const Challenge& challenge, const uint64_t* fixedTime,
                                                        const uint8_t* clientChallenge) {
  uint8_t client[8];
  if (clientChallenge != nullptr) {
    std::memcpy(client, clientChallenge, sizeof client);
  } else if (RAND_bytes(client, sizeof client) != 1) {
    // Without random bytes there is no usable client challenge; the empty string tells the caller
    // that no message was built.
    return std::string();
  }
  uint64_t serverTime = 0;
  const bool stamped = FindTimestamp(challenge.targetInfo, &serverTime);
  // A time given by the caller wins, then the server's, then the local clock. The stamped flag
  // still decides about the LMv2 response when fixedTime is used.
  const uint64_t time = fixedTime != nullptr ? *fixedTime : stamped ? serverTime : FileTimeNow();
  uint8_t key[16];
  NtOwfV2(password, user, domain, key);
  std::string lm, nt;
  ResponsesV2(key, challenge, time, client, &lm, &nt);
  OPENSSL_cleanse(key, sizeof key);
  // With the server's time stamp the LMv2 response is left out (MS-NLMP 3.1.5.1.2).
  if (stamped) lm.assign(kLmResponse, '\0');
  const std::string d = Widen(domain), u = Widen(user), w = Widen(workstation);
  const size_t names = d.size() + u.size() + w.size();
  const size_t payload = kAuthenticateHeader + names;
  uint32_t flags = kUnicode | kRequestTarget | kNtlm | kAlwaysSign | kExtendedSessionSecurity;
  if (!challenge.targetInfo.empty()) flags |= kTargetInfo;
  // The offsets must match the order of the writes below: domain, user, workstation, lm, nt. With
  // names of 8, 6 and 8 bytes, lm starts at kAuthenticateHeader + 22 and nt 24 bytes later.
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
